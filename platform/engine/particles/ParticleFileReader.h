#pragma once

#include "engine/base/Value.h"
#include "engine/particles/ParticleConfig.h"
#include "engine/render/Image.h"

#include <string>

namespace engine {

/// Reads the common particle property-list format (the dictionary of a ".plist" particle file) into a
/// ParticleConfig, and decodes the picture some files embed.
///
/// Required keys (a file without one of them is refused): "maxParticles" (1 or more), "particleLifespan",
/// a texture ("textureFileName" or "textureImageData"), and for the emitter type ("emitterType", 0 gravity by
/// default, 1 radius) "speed" (gravity) or "maxRadius" (radius). Every other key is optional and takes the
/// ParticleConfig default; a value that is not a finite number counts as absent. "maxParticles" above
/// MaxParticles is lowered to it with a log line. "sourcePositionx/y" (the position in the authoring tool) are
/// ignored: the node's position places the emitter. Pure functions, any thread.
class ParticleFileReader {
public:
    static constexpr int MaxParticles = 20000;
    /// Inflated embedded pictures larger than this are refused.
    static constexpr size_t MaxEmbeddedBytes = size_t(64) << 20;

    /// Fills `out` from `dictionary`; false with one "[particles]" log line naming `origin` and the missing or
    /// bad key, and `out` untouched.
    static bool read(const ValueMap& dictionary, const std::string& origin, ParticleConfig& out);

    /// Decodes "textureImageData": base64 text (whitespace ignored) or raw bytes, optionally gzip- or
    /// zlib-compressed, of a PNG or JPEG picture. An empty image with a log line naming `origin` when any step
    /// fails (TIFF pictures are not supported).
    static Image decodeEmbeddedImage(const std::string& field, const std::string& origin);

    /// Inflates gzip or zlib data up to `limit` bytes; false when the stream is corrupt, truncated or too large.
    static bool inflate(const std::string& compressed, size_t limit, std::string& out);
};

} // namespace engine
