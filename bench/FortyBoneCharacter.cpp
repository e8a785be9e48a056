/*
 * Generates the character's skeleton as XML text and its texture from constant bytes, so neither
 * needs an asset file. All numbers come from bone and movement indices, so repeated calls give the
 * same text. The small helpers supply lengths, picture switches and bone placement to
 * fortyBoneSkeleton, whose sections refer to each other by the names b, s and p plus an index, so
 * the numbering must agree throughout and with the atlas.
 */
#include "FortyBoneCharacter.h"

#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

#include <cstdint>
#include <sstream>
#include <vector>

namespace bench {

int fortyBoneDuration(int movement) {
    // Gives 24, 32, 40 and 48 frames for movements 0 to 3.
    return 24 + 8 * movement;
}

bool fortyBoneSwitches(int bone) {
    return bone == 3 || bone == 7;
}

void writeFortyBoneSetup(std::ostream& xml, int bone) {
    xml << " name=\"b" << bone << "\"";
    if (bone > 0) {
        // Integer division keeps the parent's index below the bone's own, so parents are written
        // first. Bone 4 gets parent b1, x 0, y 12 and rotation 68 % 60 - 30 = -22.
        xml << " parent=\"b" << (bone - 1) / 2 << "\" x=\"" << (bone % 3) * 6 - 6 << "\" y=\"" << 8 + bone % 5
            << "\" rotation=\"" << (bone * 17) % 60 - 30 << "\"";
    }
}

std::string fortyBoneSkeleton() {
    std::ostringstream xml;
    xml << "<skeleton name=\"c40\" frameRate=\"24\"><armature name=\"c40\">";
    for (int i = 0; i < kFortyBones; ++i) {
        xml << "<bone";
        writeFortyBoneSetup(xml, i);
        xml << "/>";
    }
    for (int i = 0; i < kFortyBones; ++i) {
        xml << "<slot name=\"s" << i << "\" bone=\"b" << i << "\"/>";
    }
    xml << "<skin>";
    for (int i = 0; i < kFortyBones; ++i) {
        // The second display is the next picture, wrapping round: slot 7 holds p7, then p0.
        xml << "<slot name=\"s" << i << "\"><display name=\"p" << i % kFortyBonePictures
            << "\" pivotX=\"8\" pivotY=\"8\"/>"
            << "<display name=\"p" << (i + 1) % kFortyBonePictures << "\" pivotX=\"8\" pivotY=\"8\"/></slot>";
    }
    xml << "</skin>";
    for (int m = 0; m < kFortyBoneMovements; ++m) {
        const int d = fortyBoneDuration(m);
        xml << "<animation name=\"m" << m << "\" duration=\"" << d << "\" playTimes=\"0\">";
        for (int i = 0; i < kFortyBones; ++i) {
            // First and last keys are equal in each timeline, so the loop closes without a jump.
            xml << "<bone name=\"b" << i << "\"><rotate><key frame=\"0\" rotation=\"0\" tween=\"sineInOut\"/>"
                << "<key frame=\"" << d / 2 << "\" rotation=\"" << 10 + (i + m) % 20 << "\"/>"
                << "<key frame=\"" << d << "\" rotation=\"0\"/></rotate>"
                << "<translate><key frame=\"0\" x=\"0\" y=\"0\"/><key frame=\"" << d / 3 << "\" x=\"" << m + 1
                << "\" y=\"2\" tween=\"eased\" easing=\"0.5\"/><key frame=\"" << d << "\" x=\"0\" y=\"0\"/>"
                << "</translate><scale><key frame=\"0\" x=\"1\" y=\"1\"/><key frame=\"" << d / 2
                << "\" x=\"1.05\" y=\"0.95\"/><key frame=\"" << d << "\" x=\"1\" y=\"1\"/></scale></bone>";
        }
        for (int i = 0; i < kFortyBones; ++i) {
            if (fortyBoneSwitches(i)) {
                xml << "<slot name=\"s" << i << "\"><display><key frame=\"0\" index=\"0\"/><key frame=\"" << d / 2
                    << "\" index=\"1\"/></display></slot>";
            }
        }
        xml << "</animation>";
    }
    xml << "</armature></skeleton>";
    return xml.str();
}

engine::Texture2D* addFortyBoneTexture() {
    // Four bytes per pixel, all 200, so the eight pictures look alike.
    const std::vector<uint8_t> pixels(128 * 16 * 4, 200);
    engine::Image image;
    image.initWithRawData(pixels.data(), 128, 16, false);
    // The key must equal the atlas's imagePath.
    return engine::Director::getInstance()->getTextureCache()->addImage(image, "c40.png");
}

} // namespace bench
