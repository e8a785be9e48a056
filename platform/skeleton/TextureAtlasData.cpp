/*
 * Finds atlas regions by name through a hash table that holds only 32-bit tags and indices. Its
 * size is a power of two, so a mask can wrap the probe, and it stays at most half full, so a
 * search always reaches an empty entry and ends.
 */
#include "skeleton/TextureAtlasData.h"

#include "skeleton/NameIndex.h"

namespace skeleton {

void RegionIndex::reserve(size_t count) {
    size_t slots = 16;
    // For 20 names the size goes 16, 32, 64, as 32 is still below 40.
    while (slots < 2 * count) {
        slots *= 2;
    }
    if (slots > entries_.size()) {
        grow(slots);
    }
}

void RegionIndex::grow(size_t slots) {
    std::vector<Entry> old(slots);
    old.swap(entries_);
    for (const Entry& entry : old) {
        if (entry.index >= 0) {
            place(entry);
        }
    }
}

void RegionIndex::place(const Entry& entry) {
    const size_t mask = entries_.size() - 1;
    size_t i = entry.tag & mask;
    while (entries_[i].index >= 0) {
        i = (i + 1) & mask;
    }
    entries_[i] = entry;
}

void RegionIndex::insert(std::string_view name, size_t index) {
    // With 16 entries, the ninth name makes 18 > 16 and doubles the table first.
    if ((count_ + 1) * 2 > entries_.size()) {
        grow(entries_.empty() ? 16 : entries_.size() * 2);
    }
    place(Entry{static_cast<uint32_t>(NameIndex::hash(name)), static_cast<int32_t>(index)});
    ++count_;
}

int RegionIndex::find(const std::vector<TextureRegion>& regions, std::string_view name, size_t hash) const {
    if (entries_.empty()) {
        return -1;
    }
    const auto tag = static_cast<uint32_t>(hash);
    const size_t mask = entries_.size() - 1;
    for (size_t i = tag & mask; entries_[i].index >= 0; i = (i + 1) & mask) {
        const Entry& entry = entries_[i];
        // Different names can share a tag, so the name itself decides; the bounds test comes first
        // because the caller supplies the regions.
        if (entry.tag == tag && static_cast<size_t>(entry.index) < regions.size() &&
            regions[static_cast<size_t>(entry.index)].name == name) {
            return entry.index;
        }
    }
    return -1;
}

const TextureRegion* TextureAtlasData::getRegion(const std::string& regionName) const {
    return getRegion(regionName, NameIndex::hash(regionName));
}

const TextureRegion* TextureAtlasData::getRegion(std::string_view regionName, size_t hash) const {
    const int index = regionIndex.find(regions, regionName, hash);
    return index < 0 ? nullptr : &regions[static_cast<size_t>(index)];
}

} // namespace skeleton
