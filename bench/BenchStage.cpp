/*
 * Builds the scenes that frame benchmarks measure and drives them frame by frame. A stage replaces
 * the process-wide director with a fresh one holding a view, a renderer and an empty scene, so two
 * stages must not live at once. The frame methods then reach the scene through that director. The
 * free functions fill a scene from sheets painted in memory with fixed seeds, so runs draw the
 * same content without asset files.
 */
#include "BenchStage.h"

#include "engine/actions/Actions.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/label/Label.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/ui/Button.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace bench {

using engine::Rect;
using engine::Size;
using engine::Vec2;

BenchStage::BenchStage(Context context) {
    if (context == Context::EGL) {
        context_ = engine::HeadlessGLContext::create(Width, Height);
        // On failure the rest of the stage is still built without a context, so callers check
        // available() before they measure.
        available_ = context_ != nullptr;
    }
    engine::Director::destroyInstance();
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = engine::GLView::create(Size(Width, Height));
    view->setDesignResolutionSize(Width, Height, engine::ResolutionPolicy::EXACT_FIT);
    director->setOpenGLView(view);
    renderer_ = new engine::Renderer();
    director->setRenderer(renderer_);
    // Gives up the creating reference; from here the director's reference keeps the renderer
    // alive, and `renderer_` is valid only as long as that director.
    renderer_->release();
    director->runWithScene(engine::Scene::create());
    // One frame with no time passing, so first-frame work happens here and not inside a
    // measurement.
    director->stepFrame(0.0f);
}

BenchStage::~BenchStage() {
    // Textures go while the context that made their GL names is still current.
    engine::Director::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    // Objects waiting in the autorelease pool may hold the last references to textures, so the
    // pool is emptied before the context goes.
    engine::PoolManager::getInstance().getCurrentPool()->clear();
    context_.reset();
}

engine::Scene* BenchStage::scene() const {
    return engine::Director::getInstance()->getRunningScene();
}

void BenchStage::drawFrame() {
    renderer_->beginFrame(engine::Director::getInstance()->getProjection());
    scene()->visit(renderer_, engine::Mat4::IDENTITY, 0);
    renderer_->endFrame();
    if (context_) {
        glFinish();
    }
}

void BenchStage::visitFrame() {
    renderer_->beginFrame(engine::Director::getInstance()->getProjection());
    scene()->visit(renderer_, engine::Mat4::IDENTITY, 0);
}

void BenchStage::stepFrame() {
    // A fixed step instead of measured time: actions advance by the same amount per frame however
    // fast the machine is.
    engine::Director::getInstance()->stepFrame(1.0f / 60.0f);
    if (context_) {
        glFinish();
    }
}

namespace {

// A sheet of `side` pixels cut into square cells of `cell` pixels, each a filled disc of its own colour with a
// frame around it, so a mistaken rectangle would show.
engine::Texture2D* makeSheet(int side, int cell, unsigned seed) {
    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    // The standard fixes the output of mt19937, so a seed gives the same colours on every
    // platform.
    std::mt19937 random(seed);
    for (int cy = 0; cy < side / cell; ++cy) {
        for (int cx = 0; cx < side / cell; ++cx) {
            const uint8_t colour[3] = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
            for (int y = 0; y < cell; ++y) {
                for (int x = 0; x < cell; ++x) {
                    // Doubled distances from the cell centre keep the disc test in integers. In a
                    // 64-pixel cell, x = y = 32 gives 0, 0 (the centre), while x = 0, y = 32 gives
                    // 4096 < 4096, which is false, so that pixel is outside the disc and only the
                    // frame covers it.
                    int dx = 2 * x - cell, dy = 2 * y - cell;
                    bool inside = dx * dx + dy * dy < cell * cell;
                    bool edge = x == 0 || y == 0 || x == cell - 1 || y == cell - 1;
                    // With side 256 and cell 64, the first pixel of cell (2, 0) in cell row 1 is
                    // at (64 * 256 + 128) * 4 = byte 66048.
                    uint8_t* p = &rgba[(size_t(cy * cell + y) * side + size_t(cx * cell + x)) * 4];
                    for (int c = 0; c < 3; ++c) {
                        p[c] = edge ? 255 : colour[c];
                    }
                    // Corners between disc and frame keep their colour but get alpha 0.
                    p[3] = inside || edge ? 255 : 0;
                }
            }
        }
    }
    engine::Image image;
    image.initWithRawData(rgba.data(), side, side, false);
    return engine::Texture2D::create(image);
}

// Cuts cells row by row from the origin of the texture. For a 256-pixel sheet with 64-pixel cells
// there are 4 per row, so frame 5 starts at (64, 64). `count` must not exceed the cells the sheet
// holds. The RefPtrs keep the frames alive while the caller uses them.
std::vector<engine::RefPtr<engine::SpriteFrame>> cutFrames(engine::Texture2D* texture, int cell, int count) {
    std::vector<engine::RefPtr<engine::SpriteFrame>> frames;
    int perRow = texture->getPixelsWide() / cell;
    for (int i = 0; i < count; ++i) {
        Rect rect(float(i % perRow * cell), float(i / perRow * cell), float(cell), float(cell));
        frames.emplace_back(engine::SpriteFrame::createWithTexture(texture, rect));
    }
    return frames;
}

} // namespace

void addSpriteField(engine::Scene* scene, int count, int sheets) {
    // All cells of a 256-pixel sheet cut into 64-pixel squares: 4 x 4.
    const int framesPerSheet = 16;
    std::vector<std::vector<engine::RefPtr<engine::SpriteFrame>>> frames;
    for (int s = 0; s < sheets; ++s) {
        // The same pictures on each sheet: only the texture differs.
        frames.push_back(cutFrames(makeSheet(256, 64, 1), 64, framesPerSheet));
    }
    const int columns = 100;
    for (int i = 0; i < count; ++i) {
        engine::Sprite* sprite =
            engine::Sprite::createWithSpriteFrame(frames[size_t(i % sheets)][size_t(i % framesPerSheet)].get());
        // Sprite 250 is in column 50, row 2, so it lands at (512, 15.36). Rows wrap after 100, so
        // sprite 10000 covers the place of sprite 0 and larger counts add overdraw instead of
        // leaving the frame.
        sprite->setPosition(float(i % columns) * BenchStage::Width / columns,
                            float(i / columns % 100) * BenchStage::Height / 100.0f);
        sprite->setScale(0.4f);
        sprite->setRotation(float(i % 360));
        // Stays within 128 to 255, so the value fits a byte and no sprite becomes fully
        // transparent.
        sprite->setOpacity(uint8_t(128 + i % 128));
        scene->addChild(sprite);
    }
}

void addButtonScreen(engine::Scene* scene, bool titlesAbove) {
    // One UI sheet: normal, pressed and disabled pictures side by side, registered as frames.
    engine::Texture2D* sheet = makeSheet(256, 64, 2);
    const char* names[] = {"bench_button_normal.png", "bench_button_pressed.png", "bench_button_disabled.png"};
    std::vector<engine::RefPtr<engine::SpriteFrame>> frames = cutFrames(sheet, 64, 3);
    for (size_t i = 0; i < 3; ++i) {
        // The buttons below ask for their pictures by these names, so the frames must be in the
        // cache before the first button is created.
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(frames[i].get(), names[i]);
    }
    // A full screen of lesson buttons: 10 columns by 20 rows of 120 x 32 buttons with titles that fit them.
    const int columns = 10;
    for (int i = 0; i < 200; ++i) {
        engine::Button* button =
            engine::Button::create(names[0], names[1], names[2], engine::Button::TextureResType::PLIST);
        button->setScale9Enabled(true);
        // Leaves a 16-pixel border on each side of the 64-pixel cell. Top and bottom borders
        // together are 32, exactly the button's height, so these buttons stretch only in width.
        button->setCapInsets(Rect(16, 16, 32, 32));
        button->setContentSize(Size(120, 32));
        char title[64];
        std::snprintf(title, sizeof title, "第%d课", i + 1);
        button->setTitleText(title);
        button->setTitleFontSize(16);
        if (titlesAbove) {
            button->getTitleRenderer()->setGlobalZOrder(1);
        }
        button->setPosition(Vec2(64.0f + float(i % columns) * 128.0f, 18.0f + float(i / columns) * 36.0f));
        scene->addChild(button);
    }
}

void addCharacters(engine::Scene* scene, int count) {
    // Parts: index of the parent part (-1: the root), position in the parent, frame.
    struct Part {
        int parent;
        float x, y;
    };
    // A parent must stand before its children, because the loop below looks it up among the
    // sprites already made. Part numbers are also used by the swinging list, so reordering rows
    // means updating both.
    static const Part parts[16] = {
        {-1, 0, 0},  {0, 32, 70},  {1, 24, 40},  {1, 40, 40}, {1, 32, 20}, // torso, head, eyes, mouth
        {0, 0, 50},  {5, 0, -20},  {6, 0, -20},                            // left arm, forearm, hand
        {0, 64, 50}, {8, 0, -20},  {9, 0, -20},                            // right arm, forearm, hand
        {0, 16, 0},  {11, 0, -24}, {12, 0, -20},                           // left leg, shin, foot
        {0, 48, 0},  {14, 0, -24},                                         // right leg, shin
    };
    for (int c = 0; c < count; ++c) {
        // A separate sheet per character means two characters never share a texture. Its 4 x 4
        // cells of 32 pixels give one frame per part.
        std::vector<engine::RefPtr<engine::SpriteFrame>> frames =
            cutFrames(makeSheet(128, 32, 10 + unsigned(c)), 32, 16);
        std::vector<engine::Sprite*> sprites;
        for (int p = 0; p < 16; ++p) {
            engine::Sprite* part = engine::Sprite::createWithSpriteFrame(frames[size_t(p)].get());
            part->setPosition(parts[p].x, parts[p].y);
            if (parts[p].parent < 0) {
                // The root's table position is replaced by a place on the stage: character 2
                // stands at x = 80 + 2 * 95 = 270.
                part->setPosition(80.0f + float(c) * 95.0f, 600.0f);
                scene->addChild(part, 10);
            } else {
                sprites[size_t(parts[p].parent)]->addChild(part);
            }
            sprites.push_back(part);
        }
        // Head and both upper arms; the parts attached below them, such as eyes and hands, turn
        // along through the hierarchy.
        for (int swinging : {1, 5, 8}) {
            // The two turns cancel out, so a part is back at its starting angle after each second
            // and repeating never makes it drift. The angle grows with the index: character 3
            // swings by 23 degrees.
            auto* swing = engine::Sequence::createWithTwoActions(engine::RotateBy::create(0.5f, 20.0f + float(c)),
                                                                 engine::RotateBy::create(0.5f, -20.0f - float(c)));
            sprites[size_t(swinging)]->runAction(engine::RepeatForever::create(swing));
        }
    }
}

} // namespace bench
