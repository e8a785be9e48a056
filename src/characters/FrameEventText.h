#pragma once

#include <string>
#include <vector>

/// A frame-event text written into animation data: items joined by "+", the first naming the kind.
///
///   "E+name"                  a custom event for the caller
///   "T+TP+picture"            the bone's slot shows another picture
///   "T+LZ+particle.plist"     a particle system is attached to the bone
///   "T+DH+armature,animation" a looping child armature is attached to the bone
///   "T+DEL"                   what the effects above attached to the bone is removed
///
/// Kinds and operations are case-insensitive; empty items are dropped. A plain value; any thread.
struct FrameEventText {
    /// Fewer than two items: not an event text (nothing happens for it).
    static FrameEventText parse(const std::string& text);

    bool valid() const { return items.size() >= 2; }
    /// The first item, upper-cased ("E", "T", ...).
    std::string kind;
    /// For effects: the second item, upper-cased ("TP", "LZ", "DH", "DEL", ...); empty otherwise.
    std::string operation;
    /// Every item as written.
    std::vector<std::string> items;
};
