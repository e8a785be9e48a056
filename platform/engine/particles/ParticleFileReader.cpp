/*
 * Turns the parsed dictionary of a particle file into a ParticleConfig and unpacks the picture
 * such a file may embed. Reading checks the keys a system cannot do without, then fills a local
 * config whose own defaults stand in for absent optional keys, and hands it over only when
 * complete. The embedded picture passes through that step undecoded; a separate call undoes its
 * base64 and compression, with a cap on the unpacked size, and gives the bytes to the image
 * decoder. Nothing is kept between calls.
 */
#include "engine/particles/ParticleFileReader.h"

#include "engine/base/Base64.h"
#include "engine/base/Log.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {
namespace {

// The pointer refers into `map`, so it holds only while the map lives and the entry stays in it.
const Value* find(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Only numbers and numeric texts count; anything else (or NaN, infinity) leaves the default.
float number(const ValueMap& map, const char* key, float fallback) {
    const Value* v = find(map, key);
    if (v == nullptr || !(v->isNumber() || v->getType() == Value::Type::String)) {
        return fallback;
    }
    double d = v->asDouble();
    // The 1e30 bound keeps the value inside float's range (about 3.4e38), since converting a
    // double beyond it is undefined.
    return std::isfinite(d) && std::fabs(d) < 1e30 ? float(d) : fallback;
}

// Enumerations and GL constants. A number beyond int's range names none of them: it reads as INT_MIN, which the
// callers' range checks turn away like any other invalid value.
int integer(const ValueMap& map, const char* key, int fallback) {
    const float value = number(map, key, float(fallback));
    // A float cannot hold INT_MAX, so the upper test is a strict one against 2^31. Fractions are
    // cut toward zero: 1.9 reads as 1.
    return value >= -2147483648.0f && value < 2147483648.0f ? int(value) : std::numeric_limits<int>::min();
}

// Each channel falls back on its own: with prefix "startColor", a missing "startColorRed" leaves
// the other three as the file gives them. Values are not clamped to 0..1.
Color4F color(const ValueMap& map, const char* prefix, const Color4F& fallback) {
    std::string p = prefix;
    return Color4F(number(map, (p + "Red").c_str(), fallback.r), number(map, (p + "Green").c_str(), fallback.g),
                   number(map, (p + "Blue").c_str(), fallback.b), number(map, (p + "Alpha").c_str(), fallback.a));
}

bool isBlendFactor(int value) {
    switch (value) {
    case GL_ZERO:
    case GL_ONE:
    case GL_SRC_COLOR:
    case GL_ONE_MINUS_SRC_COLOR:
    case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA:
    case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
    case GL_SRC_ALPHA_SATURATE:
        return true;
    default:
        return false;
    }
}

// The length is passed in because a signature may contain a zero byte, where strlen would stop
// early.
bool startsWith(const std::string& bytes, const char* magic, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

} // namespace

bool ParticleFileReader::read(const ValueMap& d, const std::string& origin, ParticleConfig& out) {
    auto missing = [&origin](const char* key) {
        logWarning("[particles] %s: required key \"%s\" is missing or not a number; the system stays empty",
                   origin.c_str(), key);
        return false;
    };
    ParticleConfig c;
    const float total = number(d, "maxParticles", -1.0f);
    if (total < 1.0f) {
        return missing("maxParticles");
    }
    // The clamp comes before the cast because a float such as 1e20 does not fit an int.
    c.totalParticles = int(std::min(total, float(MaxParticles)));
    if (total > float(MaxParticles)) {
        logWarning("[particles] %s: maxParticles %g lowered to %d", origin.c_str(), double(total), MaxParticles);
    }
    c.life = number(d, "particleLifespan", -1.0f);
    if (c.life < 0.0f) {
        return missing("particleLifespan");
    }
    const Value* textureName = find(d, "textureFileName");
    const Value* textureData = find(d, "textureImageData");
    // Either key is enough, and only its presence is checked; the text may still be empty.
    if (textureName == nullptr && textureData == nullptr) {
        return missing("textureFileName");
    }
    const int type = integer(d, "emitterType", 0);
    if (type != 0 && type != 1) {
        logWarning("[particles] %s: emitterType %d is neither 0 (gravity) nor 1 (radius)", origin.c_str(), type);
        return false;
    }
    c.mode = ParticleEmitterMode(type);
    // Only the key of the chosen mode is required, and only its presence: a "speed" that is not a
    // number passes here and later takes the default of 0.
    const char* modeKey = c.mode == ParticleEmitterMode::GRAVITY ? "speed" : "maxRadius";
    if (find(d, modeKey) == nullptr) {
        return missing(modeKey);
    }

    c.lifeVar = number(d, "particleLifespanVariance", c.lifeVar);
    c.duration = number(d, "duration", c.duration);
    // A negative rate becomes 0, which the config defines as totalParticles ÷ life: 100 particles
    // living 2 seconds give 50 per second.
    c.emissionRate = std::max(0.0f, number(d, "emissionRate", c.emissionRate));
    c.angle = number(d, "angle", c.angle);
    c.angleVar = number(d, "angleVariance", c.angleVar);
    c.posVar = Vec2(number(d, "sourcePositionVariancex", 0.0f), number(d, "sourcePositionVariancey", 0.0f));
    c.startColor = color(d, "startColor", c.startColor);
    c.startColorVar = color(d, "startColorVariance", c.startColorVar);
    c.endColor = color(d, "finishColor", c.endColor);
    c.endColorVar = color(d, "finishColorVariance", c.endColorVar);
    c.startSize = number(d, "startParticleSize", c.startSize);
    c.startSizeVar = number(d, "startParticleSizeVariance", c.startSizeVar);
    // Without the key this stays at the StartSizeEqualToEndSize marker (-1); a 0 in the file is a
    // real end size.
    c.endSize = number(d, "finishParticleSize", c.endSize);
    c.endSizeVar = number(d, "finishParticleSizeVariance", c.endSizeVar);
    c.startSpin = number(d, "rotationStart", c.startSpin);
    c.startSpinVar = number(d, "rotationStartVariance", c.startSpinVar);
    c.endSpin = number(d, "rotationEnd", c.endSpin);
    c.endSpinVar = number(d, "rotationEndVariance", c.endSpinVar);

    auto& g = c.gravityMode;
    g.gravity = Vec2(number(d, "gravityx", 0.0f), number(d, "gravityy", 0.0f));
    g.speed = number(d, "speed", g.speed);
    g.speedVar = number(d, "speedVariance", g.speedVar);
    g.radialAccel = number(d, "radialAcceleration", g.radialAccel);
    // The variance keys shorten "Acceleration" to "Accel" while the value keys do not; both
    // spellings must stay as they are to match.
    g.radialAccelVar = number(d, "radialAccelVariance", g.radialAccelVar);
    g.tangentialAccel = number(d, "tangentialAcceleration", g.tangentialAccel);
    g.tangentialAccelVar = number(d, "tangentialAccelVariance", g.tangentialAccelVar);
    auto& r = c.radiusMode;
    r.startRadius = number(d, "maxRadius", r.startRadius);
    r.startRadiusVar = number(d, "maxRadiusVariance", r.startRadiusVar);
    r.endRadius = number(d, "minRadius", r.endRadius);
    r.endRadiusVar = number(d, "minRadiusVariance", r.endRadiusVar);
    r.rotatePerSecond = number(d, "rotatePerSecond", r.rotatePerSecond);
    r.rotatePerSecondVar = number(d, "rotatePerSecondVariance", r.rotatePerSecondVar);

    const int position = integer(d, "positionType", 0);
    // Unlike emitterType, an unknown value is not an error here: 3 or INT_MIN quietly becomes
    // FREE.
    c.positionType = position >= 0 && position <= 2 ? ParticlePositionType(position) : ParticlePositionType::FREE;
    // The fallback is -1 because 0 is itself a valid factor, GL_ZERO; an absent key must fail the
    // check below. One valid factor alone changes nothing, as both are needed.
    const int src = integer(d, "blendFuncSource", -1);
    const int dst = integer(d, "blendFuncDestination", -1);
    if (isBlendFactor(src) && isBlendFactor(dst)) {
        c.blendFunc = BlendFunc{GLenum(src), GLenum(dst)};
    } else if (find(d, "blendFuncSource") != nullptr || find(d, "blendFuncDestination") != nullptr) {
        logWarning("[particles] %s: blend factors %d, %d are not GL blend factors; using the default", origin.c_str(),
                   src, dst);
    }
    c.textureFileName = textureName != nullptr ? textureName->asString() : std::string();
    c.textureImageData = textureData != nullptr ? textureData->asString() : std::string();
    // The only write to `out`, so a refused file leaves the caller's config untouched.
    out = std::move(c);
    return true;
}

// Returns true only when the stream reached its proper end; after a failure `out` may hold partial
// data.
bool ParticleFileReader::inflate(const std::string& compressed, size_t limit, std::string& out) {
    out.clear();
    z_stream stream{};
    // 15 + 32: accept both gzip and zlib headers.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    char buffer[16384];
    int status = Z_OK;
    // Each pass unpacks at most one buffer: 40000 bytes arrive as 16384, 16384 and 7232, the last
    // with Z_STREAM_END.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        // The `::` picks zlib's function; the plain name would find this member instead.
        status = ::inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            break;
        }
        out.append(buffer, sizeof(buffer) - stream.avail_out);
        // Tested after the append, so `out` can exceed the limit by up to one buffer before
        // unpacking stops. The status set here only has to differ from Z_STREAM_END.
        if (out.size() > limit) {
            status = Z_MEM_ERROR;
            break;
        }
        // Space left in the buffer shows that zlib has no more output pending; with a full buffer,
        // another pass may still yield data although the input is used up.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            status = Z_DATA_ERROR; // input ended before the stream did
        }
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

Image ParticleFileReader::decodeEmbeddedImage(const std::string& field, const std::string& origin) {
    Image image;
    auto fail = [&origin, &image](const char* what) {
        logWarning("[particles] %s: embedded texture %s", origin.c_str(), what);
        return image;
    };
    static const char gzipMagic[] = "\x1f\x8b";
    static const char pngMagic[] = "\x89PNG";
    static const char jpegMagic[] = "\xff\xd8";
    std::string bytes;
    // None of these signatures can begin base64 text, since their first bytes lie outside its
    // alphabet.
    if (startsWith(field, gzipMagic, 2) || startsWith(field, pngMagic, 4) || startsWith(field, jpegMagic, 2)) {
        bytes = field; // a <data> element arrives already decoded
    } else if (!decodeBase64(field, bytes)) {
        return fail("is not base64 text");
    }
    // A zlib header has 8 (deflate) in its low four bits, and its two bytes read as a big-endian
    // number divide by 31: 0x78 0x9C is 30876 = 31 × 996. The casts keep bytes above 0x7F from
    // turning negative.
    const bool zlibHeader = bytes.size() >= 2 && (uint8_t(bytes[0]) & 0x0F) == 8 &&
                            ((uint8_t(bytes[0]) << 8) | uint8_t(bytes[1])) % 31 == 0;
    if (startsWith(bytes, gzipMagic, 2) || zlibHeader) {
        std::string inflated;
        if (!inflate(bytes, MaxEmbeddedBytes, inflated)) {
            return fail("is not valid gzip data");
        }
        bytes = std::move(inflated);
    }
    // Tested ahead of the decoder so that the log names the actual format and the remedy.
    if (startsWith(bytes, "II*\0", 4) || startsWith(bytes, "MM\0*", 4)) {
        return fail("is a TIFF picture, which is not supported; embed a PNG instead");
    }
    if (!image.initWithImageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 origin + " (textureImageData)")) {
        return fail("is not a PNG or JPEG picture");
    }
    return image;
}

} // namespace engine
