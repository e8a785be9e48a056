#pragma once

#include <string>

// The two reversible XOR scramblers: one for the record files the system writes for itself, one the host reaches
// through its entry points. Each is its own inverse. The keys are settings with the shipped defaults; files
// scrambled with one record key can only be read back with the same key. Any thread.

/// Exclusive-or of the two bytes.
char encryptChar(char a, char b);

/// out[i] = text[i] XOR key[i mod key length], except that a byte that would become 0 stays as it was, and a zero
/// byte stays zero; the result has the text's length and applying it twice with the same key gives the input.
/// An empty key leaves the text unchanged.
std::string strSimpleEncrypt(const std::string& text, const std::string& key);
/// The same transformation as strSimpleEncrypt.
std::string strSimpleDecrypt(const std::string& text, const std::string& key);

/// Scrambles in place: text[i] ^= key[i mod key length] with the record key. No byte is excluded, so the result
/// may hold zero bytes: keep it as a counted byte string.
void EncodeString(std::string& text);
/// The same transformation as EncodeString.
void DecodeString(std::string& text);

/// The record-file key; default "Tz7hQe2Vn$%&" (12 bytes). An empty key is refused with a log line.
void setRecordScrambleKey(const std::string& key);
std::string getRecordScrambleKey();

/// The key of the host's scramble entry points; default "qwmtzrhk7392nxcv" (16 bytes). An empty key is refused.
void setHostScrambleKey(const std::string& key);
std::string getHostScrambleKey();
