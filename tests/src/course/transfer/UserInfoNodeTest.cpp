/*
 * Checks the user panel of the transfer screen against arithmetic worked out from pictures of
 * known sizes. The fixture draws those pictures, opens the course scene and hands each test a
 * panel through build, which puts it on that scene. Tests then call the panel's setters or inject
 * taps, and read the outcome from its getters, the tip node, the texture cache, the logged
 * warnings or the recorded host calls. Pictures, profile and the operate state must be in place
 * before build, because the panel is laid out at creation. A change to a picture size in SetUp
 * therefore moves the expected numbers in many tests.
 */
#include "TransferTestSupport.h"

#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/ClippingNode.h"
#include "engine/sprites/Sprite.h"
#include "scenes/TipNode.h"
#include "util/Utf8Helpers.h"

#include <cmath>
#include <limits>

namespace transfertest {
namespace {

using coursetest::kPelorin;

// The rest scale of the three buttons. Sizes inside a button are in picture units and shrink by
// this factor in the window, so a head panel 300 wide covers 200.
constexpr float kThird = 2.0f / 3.0f;

/// The panel built from pictures of known sizes: head panel 300 × 100, mask 80 × 80, default head 100 × 100, coin
/// panel 240 × 90 with a 50 × 50 icon, recommendation button 200 × 90, coin digits 18 × 28.
class UserInfoNodeTest : public TransferFixture {
protected:
    // The base SetUp runs first because it prepares the folders the pictures are written to. The
    // operate state is set last, so a test that wants the recommendation button visible has to
    // turn it on itself before building or ask for a refresh.
    void SetUp() override {
        TransferFixture::SetUp();
        panelPicture("head_portrait_panel.png", 300, 100);
        panelPicture("headmask.png", 80, 80);
        panelPicture("head_portrait.png", 100, 100);
        panelPicture("icon_panle.png", 240, 90);
        panelPicture("icon_money.png", 50, 50);
        panelPicture("yunying_panel.png", 200, 90);
        panelPicture("icon_rank_list.png", 40, 40);
        // 180 pixels are ten cells of 18. The counter tests count on 18 for each character, the
        // minus sign included.
        panelPicture("number.png", 180, 28);
        scene_ = open();
        ASSERT_NE(scene_, nullptr);
        probeScreens(scene_, {voraScene::kTransferTag});
        data()->operateState = false;
    }

    /// A panel of `profile`, on the course scene.
    UserInfoNode* build(const BabyInfo& profile) {
        UserInfoNode* node = UserInfoNode::create(profile);
        // A non-fatal check, since ASSERT macros need a function that returns void. On failure
        // null is returned, so callers assert on the result before using it.
        EXPECT_NE(node, nullptr);
        if (node) {
            scene_->addChild(node, 5);
        }
        return node;
    }
    // Three digits by default, which gives the counter width of 3 × 18 the layout tests expect.
    UserInfoNode* build(const std::string& name = "Mia", int32_t coins = 120) {
        BabyInfo profile;
        profile.name = name;
        profile.wiseCoin = coins;
        return build(profile);
    }

    /// Head panel margins to the window's left and top edges.
    static void expectHeadMargins(UserInfoNode* node) {
        // The panel is placed by its centre, so half its scaled width leads from the position to
        // the edge. At width 300 that half is 100, the centre stands at x 113 and the left margin
        // is 13. The same rule must hold after the panel widens, which means its position has to
        // move with its width.
        ScaleButton* panel = node->getHeadPanel();
        const engine::Size size = panel->getContentSize();
        EXPECT_FLOAT_EQ(panel->getPositionX() - size.width * kThird * 0.5f, 13.0f);
        // Compared with a tolerance because subtracting values near 768 loses float digits.
        EXPECT_NEAR(H - (panel->getPositionY() + size.height * kThird * 0.5f), 13.0f, 1e-3);
    }

    // Counts direct children only, adding each cast result as 0 or 1. More than one means a name
    // change left the old label behind.
    static size_t labelsOn(engine::Node* node) {
        size_t count = 0;
        for (engine::Node* child : node->getChildren()) {
            count += dynamic_cast<engine::Label*>(child) != nullptr;
        }
        return count;
    }

    // A borrowed pointer: TearDown drops the scene with the headless run, so nothing may use it
    // after that.
    voraScene* scene_ = nullptr;
};

// --- construction ----------------------------------------------------------------------------------------------

TEST_F(UserInfoNodeTest, ThePartsStandWhereTheirPicturesPutThem) {
    UserInfoNode* node = build();
    ASSERT_NE(node, nullptr);
    // The centre line shared by all three buttons: 768 - 13 - 33.33 = 721.67, which leaves 13
    // above the head panel.
    const float headY = H - 13 - 100 * kThird * 0.5f;

    ScaleButton* head = node->getHeadPanel();
    EXPECT_FLOAT_EQ(node->getHeadBaseWidth(), 300);
    EXPECT_EQ(head->getContentSize(), engine::Size(300, 100)) << "a short name keeps the base width";
    EXPECT_EQ(head->getPosition(), engine::Vec2(300 * kThird * 0.5f + 13, headY));
    EXPECT_TRUE(head->isScale9Enabled());
    auto* clip = dynamic_cast<engine::ClippingNode*>(node->getHeadSprite()->getParent());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getParent(), head);
    EXPECT_EQ(clip->getStencil(), node->getHeadMask());
    // Half the mask's width plus 17 puts the clip at x 57, and 50 is half the panel's height. The
    // mask picture therefore also sets where the head stands.
    EXPECT_EQ(clip->getPosition(), engine::Vec2(80 * 0.5f + 17, 50));
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.0f);
    EXPECT_FALSE(clip->isInverted());
    EXPECT_EQ(node->getHeadSprite()->getPosition(), engine::Vec2(-1, 1));
    EXPECT_EQ(node->getHeadSprite()->getContentSize(), engine::Size(100, 100)) << "the default head";
    // The default head is larger than the mask on both sides, so 80 / 100 applies.
    EXPECT_FLOAT_EQ(node->getHeadSprite()->getScale(), 0.8f);
    EXPECT_EQ(node->getNameLabel()->getParent(), head);
    EXPECT_EQ(node->getNameLabel()->getString(), "Mia");
    // The name is centred at (300 - 90) / 2 + 100 = 205. The panel's width is part of the sum, so
    // widening the panel moves the label too.
    EXPECT_EQ(node->getNameLabel()->getPosition(), engine::Vec2((300 - 90) * 0.5f + 100, 50));

    ScaleButton* coins = node->getCoinPanel();
    // 120 is half the coin panel's width and 20 its right margin, both scaled: 1024 - 93.33 =
    // 930.67.
    const engine::Vec2 coinAt(W - (120 + 20) * kThird, headY);
    EXPECT_EQ(coins->getPosition(), coinAt);
    engine::Node* icon = coins->getChildByTag(UserInfoNode::kCoinIconTag);
    ASSERT_NE(icon, nullptr);
    // The icon's centre is 120 + 25 from the panel's right edge, where 25 is half the icon, so x
    // is 95.
    EXPECT_EQ(icon->getPosition(), engine::Vec2(240 - 120 - 25, 45));
    EXPECT_EQ(icon->getLocalZOrder(), 1);
    EXPECT_EQ(node->getCoinLabel()->getString(), "120");
    EXPECT_EQ(node->getCoinLabel()->getParent(), coins);
    EXPECT_EQ(node->getCoinLabel()->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    // The counter is centred between the icon's right edge, 95 + 25 = 120, and the panel's right
    // edge at 240, then moved 20 left: 180 - 20 = 160.
    EXPECT_EQ(node->getCoinLabel()->getPosition(), engine::Vec2((240 + 95 + 25) * 0.5f - 20, 45));
    EXPECT_EQ(node->getCoinLabel()->getContentSize(), engine::Size(3 * 18, 28));
    // The tip hangs from the panel's lower edge straight below the icon: 25 × 2/3 = 16.67 left of
    // the panel's centre and 30 below it.
    EXPECT_EQ(node->getCoinTipAnchor(), engine::Vec2(coinAt.x - (120 - 95) * kThird, coinAt.y - 45 * kThird));

    ScaleButton* operate = node->getOperateButton();
    EXPECT_FALSE(operate->isVisible());
    EXPECT_FALSE(operate->isSwallowTouches());
    EXPECT_EQ(operate->getLocalZOrder(), 1);
    // Half of both widths, 120 and 100, plus a gap of 10 in window units: 930.67 - 156.67 = 774.
    // The button's right edge is then at 840.67 and the coin panel's left edge at 850.67.
    EXPECT_EQ(operate->getPosition(), engine::Vec2(coinAt.x - ((120 + 100) * kThird + 10), headY));
    ASSERT_EQ(operate->getChildrenCount() > 0, true);

    for (ScaleButton* button : {head, coins, operate}) {
        EXPECT_FLOAT_EQ(button->getScale(), kThird);
        EXPECT_FLOAT_EQ(button->getPressRatio(), 0.9f);
        EXPECT_FLOAT_EQ(button->getFixedRestScale(), -1.0f);
    }
}

// The pictures are deleted after SetUp has written them, so the panel finds none. Construction
// must still succeed, with every picture size counted as zero.
TEST_F(UserInfoNodeTest, MissingPicturesLayOutWithSizeZero) {
    std::filesystem::remove_all(packagePath() + UserInfoNode::kPictureFolder);
    UserInfoNode* node = build("Mia");
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getHeadBaseWidth(), 0);
    // The name alone is wider than nothing: the panel takes the name and the margins stay.
    EXPECT_FLOAT_EQ(node->getHeadPanel()->getContentSize().width, node->getNameLabel()->getContentSize().width + 50);
    // With no width or height to halve, only the margins remain. The counter below still measures
    // 18 × 28 per digit, so its cell size does not depend on the picture being there.
    EXPECT_EQ(node->getCoinPanel()->getPosition(), engine::Vec2(W - 20 * kThird, H - 13));
    EXPECT_EQ(node->getCoinLabel()->getContentSize(), engine::Size(3 * 18, 28));
}

TEST_F(UserInfoNodeTest, TheRecommendationButtonFollowsTheOperateState) {
    // Set before build, as the constructor reads it. The two panels then share one state yet
    // differ, which shows that a later change reaches a panel only through setOperateBtnVisible.
    data()->operateState = true;
    UserInfoNode* shown = build();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->getOperateButton()->isVisible());
    data()->operateState = false;
    UserInfoNode* hidden = build();
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->getOperateButton()->isVisible());
    EXPECT_TRUE(shown->getOperateButton()->isVisible()) << "read only at construction and on request";
    data()->operateState = true;
    hidden->setOperateBtnVisible();
    EXPECT_TRUE(hidden->getOperateButton()->isVisible());
}

// --- name ------------------------------------------------------------------------------------------------------

TEST_F(UserInfoNodeTest, ALongNameWidensTheHeadPanelAndKeepsItsMargins) {
    UserInfoNode* node = build();
    ASSERT_NE(node, nullptr);
    const std::string names[] = {
        "", "Mia", "小明", "Maximilian Alexander", "王小明同学的名字很长很长", std::string(200, 'W')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        node->setUserName(name);
        const float label = node->getNameLabel()->getContentSize().width;
        // Mask plus label is the room the name needs. Up to 270 the panel keeps 300; beyond that
        // it becomes the need plus 50. A label 190 wide gives exactly 270 and stays at 300, while
        // 191 gives 271 and a panel of 321, so the width jumps at the limit. The label is measured
        // as shown, so the rule also holds for a name that was cut.
        const float wanted = 80 + label;
        const float width = node->getHeadPanel()->getContentSize().width;
        EXPECT_FLOAT_EQ(width, wanted > 300 - 30 ? wanted + 50 : 300);
        EXPECT_FLOAT_EQ(node->getHeadPanel()->getContentSize().height, 100);
        expectHeadMargins(node);
        EXPECT_EQ(node->getNameLabel()->getPosition(), engine::Vec2((width - 90) * 0.5f + 100, 50));
        EXPECT_EQ(labelsOn(node->getHeadPanel()), 1u);
    }
    // Long first, then short: the width has to be worked out from the base width each time.
    // Starting from the current width would leave the panel wide.
    node->setUserName(std::string(200, 'W'));
    EXPECT_GT(node->getHeadPanel()->getContentSize().width, 300) << "a long name did widen it";
    node->setUserName("Mia");
    EXPECT_FLOAT_EQ(node->getHeadPanel()->getContentSize().width, 300) << "and a short one narrows it again";
}

TEST_F(UserInfoNodeTest, ANameTooLongForTheStripIsCutBeforeTheRecommendationButton) {
    std::string chinese;
    for (int i = 0; i < 200; ++i) {
        chinese += "明";
    }
    std::string mixed;
    // The loop counts characters, not bytes. Each turn adds 12 characters in 16 bytes, so it stops
    // at 192, and a cut can fall among characters of one byte or of three.
    while (parseUTF8(mixed).size() < 190) {
        mixed += "小明Maximilian";
    }
    const std::string fits = "王小明同学的名字很长很长";
    struct Case {
        std::string name;
        bool cut;
    };
    const Case cases[] = {{std::string(200, 'W'), true}, {chinese, true}, {mixed, true}, {fits, false}};
    // Two panels that differ only in whether the recommendation button is visible. Each name is
    // set on both, and their texts must agree.
    data()->operateState = true;
    UserInfoNode* shown = build();
    data()->operateState = false;
    UserInfoNode* hidden = build();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, nullptr);
    // Head panel 300 wide as loaded, mask 80; the recommendation button's left edge stands at this x.
    const float operateLeft = W - (120 + 20) * kThird - ((120 + 100) * kThird + 10) - 100 * kThird;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 12));
        for (UserInfoNode* node : {shown, hidden}) {
            node->setUserName(c.name);
            const std::string text = node->getNameLabel()->getString();
            if (!c.cut) {
                EXPECT_EQ(text, c.name);
                continue;
            }
            // Guards the substr calls below: the text must hold more than the three dots, or the
            // unsigned size would leave nothing or wrap around.
            ASSERT_GT(text.size(), 3u);
            const std::string kept = text.substr(0, text.size() - 3);
            EXPECT_EQ(text.substr(text.size() - 3), "...");
            EXPECT_EQ(c.name.compare(0, kept.size(), kept), 0) << "the first characters, whole";
            // A byte prefix could end in the middle of a character, so the last kept character is
            // also compared as a whole one.
            EXPECT_EQ(parseUTF8(kept).back(), parseUTF8(c.name)[parseUTF8(kept).size() - 1]);
            ScaleButton* head = node->getHeadPanel();
            const float right = head->getPositionX() + head->getContentSize().width * kThird * 0.5f;
            // The button's left edge is at 774 - 66.67 = 707.33, so the head panel must end by
            // 697.33. With the left margin of 13 that allows a panel of 1026.5 and, less 80 and
            // 50, a label of about 896.
            EXPECT_LE(right, operateLeft - 10 + 1e-3f);
            // One more character would not have fitted.
            engine::Label* longer =
                engine::Label::createWithSystemFont(kept + parseUTF8(c.name)[parseUTF8(kept).size()] + "...", "", 44);
            // The trial label needs the same font size and outline as the panel's own, or its
            // width would not be comparable and the check for the tightest cut would mean nothing.
            longer->enableOutline(engine::Color4B(255, 255, 255, 255), 2);
            EXPECT_GT(13 + (80 + longer->getContentSize().width + 50) * kThird, operateLeft - 10);
            expectHeadMargins(node);
        }
        EXPECT_EQ(shown->getNameLabel()->getString(), hidden->getNameLabel()->getString())
            << "the button's place counts while it is hidden";
    }
    hidden->setUserName(chinese);
    BabyInfo profile;
    profile.name = chinese;
    UserInfoNode* built = build(profile);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->getNameLabel()->getString(), hidden->getNameLabel()->getString()) << "construction cuts alike";
}

TEST_F(UserInfoNodeTest, SettingTheNameTwiceLeavesOneLabel) {
    UserInfoNode* node = build("Mia");
    ASSERT_NE(node, nullptr);
    // Holds the first label alive after the panel lets go of it, so that its parent can still be
    // asked for below.
    engine::RefPtr<engine::Label> first(node->getNameLabel());
    node->setUserName("Tom");
    node->setUserName("Ann");
    EXPECT_EQ(labelsOn(node->getHeadPanel()), 1u);
    EXPECT_EQ(node->getNameLabel()->getString(), "Ann");
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(node->getNameLabel()->getTextColor(), engine::Color4B(28, 199, 250, 255));
    EXPECT_FLOAT_EQ(node->getNameLabel()->getOutlineWidth(), 2.0f);
    EXPECT_FLOAT_EQ(node->getNameLabel()->getFontSize(), 44.0f);
}

// --- head picture ----------------------------------------------------------------------------------------------

TEST_F(UserInfoNodeTest, FitRuleCoversTheMaskOrLiesWithinIt) {
    // When both sides of the picture exceed the mask the larger ratio is taken, otherwise the
    // smaller. For 160 × 200 the ratios are 0.5 and 0.4, so 0.5 covers the mask. For 60 × 120 they
    // are 1.33 and 0.67, so 0.67 keeps the picture within it. An empty picture gives 1, with no
    // division by zero.
    struct Case {
        engine::Size picture;
        float scale;
    };
    const engine::Size mask(80, 80);
    const Case cases[] = {
        {{160, 200}, 0.5f},                       // wider and taller: the larger ratio covers the mask
        {{400, 100}, 0.8f},                       // both larger
        {{60, 120}, 80.0f / 120},                 // only taller: the smaller ratio
        {{120, 60}, 80.0f / 120},                 // only wider
        {{40, 40}, 2.0f},                         // smaller: grows to fit within
        {{80, 80}, 1.0f},         {{0, 0}, 1.0f}, // no picture
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(UserInfoNode::fitScale(mask, c.picture), c.scale) << c.picture.width << "x" << c.picture.height;
    }
}

// A file that is not there falls back silently, while one that exists but cannot be used adds
// exactly one warning. Both end with the default head at its usual scale.
TEST_F(UserInfoNodeTest, TheProfilesHeadPictureIsFittedAndABadOneFallsBackToTheDefault) {
    struct Case {
        const char* file;
        engine::Size shown;
        float scale;
        size_t warnings;
    };
    writePicture(writablePath() + "big.png", 160, 200, 0xff0000ff);
    writePicture(writablePath() + "tall.png", 60, 120, 0x00ff00ff);
    writeFile(writablePath() + "text.png", "this is no picture");
    const std::string render = std::string(PELORIN_SOURCE_DIR) + "/tests/data/render/";
    std::filesystem::copy_file(render + "png-8192x8192.png", writablePath() + "huge.png");
    std::filesystem::copy_file(render + "jpeg-declares-huge-size.jpg", writablePath() + "huge.jpg");
    const Case cases[] = {
        {"big.png", {160, 200}, 0.5f, 0},     {"tall.png", {60, 120}, 80.0f / 120, 0},
        {"missing.png", {100, 100}, 0.8f, 0}, {"text.png", {100, 100}, 0.8f, 1},
        {"huge.png", {100, 100}, 0.8f, 1},    {"huge.jpg", {100, 100}, 0.8f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        BabyInfo profile;
        profile.headpath = writablePath() + c.file;
        // Warnings pile up over the cases, so each case counts only its own.
        const size_t before = warnings().size();
        UserInfoNode* node = build(profile);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getHeadSprite()->getContentSize(), c.shown);
        EXPECT_FLOAT_EQ(node->getHeadSprite()->getScale(), c.scale);
        EXPECT_EQ(warnings().size() - before, c.warnings) << log().text();
    }
}

TEST_F(UserInfoNodeTest, SetUserIconReadsThePictureAgainAndIgnoresBadFiles) {
    UserInfoNode* node = build();
    ASSERT_NE(node, nullptr);
    const std::string path = writablePath() + "head.png";
    writePicture(path, 160, 160, 0xff0000ff);
    node->setUserIcon(path);
    EXPECT_EQ(node->getHeadSprite()->getContentSize(), engine::Size(160, 160));
    EXPECT_FLOAT_EQ(node->getHeadSprite()->getScale(), 0.5f);

    // Reusing the path is the point: a texture kept under that name would still show 160 × 160.
    // The ratios are now 2 and 4, and the smaller one applies.
    writePicture(path, 40, 20, 0x00ff00ff); // a new picture under the same name
    node->setUserIcon(path);
    EXPECT_EQ(node->getHeadSprite()->getContentSize(), engine::Size(40, 20));
    EXPECT_FLOAT_EQ(node->getHeadSprite()->getScale(), 2.0f);

    const size_t before = warnings().size();
    node->setUserIcon(writablePath() + "missing.png");
    node->setUserIcon("");
    EXPECT_EQ(warnings().size(), before) << "a missing file is no news";
    writeFile(writablePath() + "text.png", "no picture");
    node->setUserIcon(writablePath() + "text.png");
    EXPECT_EQ(warnings().size() - before, 1u) << log().text();
    // The path that gave the current head now holds rubbish. The panel must keep the picture it
    // already shows and not fall back to the default.
    writeFile(path, "broken now");
    node->setUserIcon(path);
    EXPECT_EQ(node->getHeadSprite()->getContentSize(), engine::Size(40, 20)) << "nothing changed";
    EXPECT_FLOAT_EQ(node->getHeadSprite()->getScale(), 2.0f);
}

// --- coins and level -------------------------------------------------------------------------------------------

TEST_F(UserInfoNodeTest, TheCoinCounterShowsTheIntegerPart) {
    UserInfoNode* node = build();
    ASSERT_NE(node, nullptr);
    struct Case {
        float coins;
        const char* text;
    };
    // The fraction is dropped toward zero, and -0.4 shows no minus sign. 1e12 lies beyond 32 bits
    // and prints as 999999995904, the nearest value a float can hold. Infinity and NaN have no
    // integer part and show 0.
    const Case cases[] = {{0, "0"},
                          {135, "135"},
                          {120.9f, "120"},
                          {-3.5f, "-3"},
                          {-0.4f, "0"},
                          {1e12f, "999999995904"},
                          {std::numeric_limits<float>::infinity(), "0"},
                          {std::numeric_limits<float>::quiet_NaN(), "0"}};
    for (const Case& c : cases) {
        node->setCoin(c.coins);
        EXPECT_EQ(node->getCoinLabel()->getString(), c.text) << c.coins;
        EXPECT_FLOAT_EQ(node->getCoinLabel()->getContentSize().width, 18.0f * float(std::string(c.text).size()));
    }
}

TEST_F(UserInfoNodeTest, TheLevelBadgeOfTheTierIsLoaded) {
    for (int tier = 1; tier <= 11; ++tier) {
        picture("vora/img/channel/LV" + std::to_string(tier) + ".png", 4, 4);
    }
    UserInfoNode* node = build();
    ASSERT_NE(node, nullptr);
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    struct Case {
        float level;
        int tier;
    };
    // One tier for every ten levels, starting at 1 and held within 1 to 11: 27 gives 2 + 1 = 3,
    // 99.5 gives 10, and 500 stops at 11. Negative levels and NaN take the first tier.
    const Case cases[] = {{0, 1},    {9, 1},      {10, 2},
                          {27, 3},   {99.5f, 10}, {105, 11},
                          {500, 11}, {-15, 1},    {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const Case& c : cases) {
        // The loaded badge is recognised by its key in the cache. Without this clearing, badges of
        // earlier cases would still be found there.
        cache->removeAllTextures();
        node->setLevel(c.level);
        for (int tier = 1; tier <= 11; ++tier) {
            const std::string badge = "vora/img/channel/LV" + std::to_string(tier) + ".png";
            EXPECT_EQ(cache->getTextureForKey(badge) != nullptr, tier == c.tier) << c.level << " " << badge;
        }
    }
}

// --- taps ------------------------------------------------------------------------------------------------------

TEST_F(UserInfoNodeTest, TheCoinTipShowsAndASecondCoinTapHidesIt) {
    UserInfoNode* node = build();
    ASSERT_NE(node, nullptr);
    testing_support::InputInjector input(*headless_);
    const engine::Vec2 coin = centreOf(node->getCoinPanel());

    input.tap(coin);
    TipNode* tip = TipNode::current();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isShown());
    EXPECT_EQ(tip->getParent(), scene_);
    // The tip also hides on a touch elsewhere, so a press on the coin could hide it and the click
    // that follows could show it again. The tap as a whole has to end hidden.
    input.tap(coin);
    EXPECT_FALSE(tip->isShown()) << "the second tap hides it";
    input.tap(coin);
    EXPECT_TRUE(TipNode::current()->isShown());
    input.tap(engine::Vec2(W / 2, H / 2));
    EXPECT_FALSE(TipNode::current()->isShown()) << "a touch elsewhere hides it";
    input.tap(coin);
    EXPECT_TRUE(TipNode::current()->isShown()) << "and the coin shows it again";

    // Called directly, as a handler.
    node->coinClick();
    // No press comes before these calls, so coinClick has to toggle the tip by itself.
    EXPECT_FALSE(TipNode::current()->isShown());
    node->coinClick();
    EXPECT_TRUE(TipNode::current()->isShown());
}

TEST_F(UserInfoNodeTest, ThePressedCoinPanelThatSlidesOffShowsNoTip) {
    UserInfoNode* node = build();
    ASSERT_NE(node, nullptr);
    testing_support::InputInjector input(*headless_);
    const engine::Vec2 coin = centreOf(node->getCoinPanel());
    input.tap(coin);
    ASSERT_TRUE(TipNode::current()->isShown());
    input.drag(coin, engine::Vec2(W / 2, H / 2)); // cancelled press: the tip hid at its start
    EXPECT_FALSE(TipNode::current()->isShown());
    // If the panel remembered that the cancelled press had hidden the tip, this tap would be taken
    // for the hiding one and show nothing.
    input.tap(coin);
    EXPECT_TRUE(TipNode::current()->isShown()) << "the cancelled press left nothing behind";
}

TEST_F(UserInfoNodeTest, TheHeadPanelOpensTheHostsSettings) {
    UserInfoNode* node = build();
    ASSERT_NE(node, nullptr);
    // Clears what opening the scene and building the panel recorded, so the exact counts below
    // belong to the tap alone.
    host_.clearCalls();
    heard_.clear();
    testing_support::InputInjector input(*headless_);
    input.tap(centreOf(node->getHeadPanel()));
    EXPECT_EQ(callsTo(kPelorin, "startSetting", "()V"), 1u);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(host_.callsTo("playMusic").size(), 1u);
    EXPECT_EQ(host_.callsTo("playMusic")[0].args.at(0).asString(), UserInfoNode::kClickSound);
    EXPECT_EQ(heard_, std::vector<std::string>{"transfer:clearSpeak"});
}

TEST_F(UserInfoNodeTest, TheRecommendationButtonOpensTheHostsWebPage) {
    data()->operateState = true;
    UserInfoNode* node = build();
    ASSERT_NE(node, nullptr);
    host_.clearCalls();
    heard_.clear();
    testing_support::InputInjector input(*headless_);
    // The tap must also send the transfer screen exactly one clearSpeak, as with the head panel.
    input.tap(centreOf(node->getOperateButton()));
    const std::vector<host::Call> web = host_.callsTo("startToWeb");
    ASSERT_EQ(web.size(), 1u);
    EXPECT_EQ(web[0].className, kPelorin);
    EXPECT_EQ(web[0].signature, "(ILjava/lang/String;)V");
    EXPECT_EQ(web[0].args.at(0).asInt(), 1002);
    EXPECT_EQ(web[0].args.at(1).asString(), "");
    EXPECT_EQ(heard_, std::vector<std::string>{"transfer:clearSpeak"});

    data()->operateState = false;
    node->setOperateBtnVisible();
    // A hidden button still has a position, so the tap lands on the same spot as before. The calls
    // were not cleared in between, so the count staying at 1 means no second page was opened.
    input.tap(centreOf(node->getOperateButton()));
    EXPECT_EQ(host_.callsTo("startToWeb").size(), 1u) << "a hidden button takes no taps";
}

} // namespace
} // namespace transfertest
