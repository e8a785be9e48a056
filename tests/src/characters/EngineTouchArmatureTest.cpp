// The touch rules both engine characters share, and the ones in which the legacy character differs, run through
// one table on each engine.

#include "TouchArmatureOldTestSupport.h"

#include "engine/events/EventDispatcher.h"
#include "support/InputInjector.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace legacy_test;
using engine::RefPtr;
using engine::Vec2;
using Strings = std::vector<std::string>;

// Runs one set of touch and play checks on two kinds of character, with the test parameter
// choosing which one the fixture shows. Each touch goes through the input injector, and its effect
// is read from two sides: the recorder lists the callbacks that fired, and a second listener
// counts the touches the character let through. The rows of the touch table share one character,
// so its state is put back around each row.
const Vec2 kPlace(300, 200);
// At (305, 250), inside the click rectangle set in SetUp, so a row that expects no claim is not
// simply a miss.
const Vec2 kInside = kPlace + Vec2(5, 50);

enum class Engine { Skeletal, Legacy };

class EngineTouchArmatureTest : public LegacyCharacterTestBase, public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override {
        LegacyCharacterTestBase::SetUp();
        if (GetParam() == Engine::Skeletal) {
            character_ = show("PEL6ZH", kwtouch_test::kHuxi, kPlace).get();
        } else {
            character_ = showCat(kIdle, kPlace).get();
        }
        character_->setCanClickRect(-50, 0, 100, 150);
        below_ = engine::EventListenerTouchOneByOne::create();
        // Returning false leaves the touch unclaimed, so counting does not take it. The count
        // tells a claim from a pass only because this listener is asked after the character.
        below_->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++belowBegan_;
            return false;
        };
        director_.director()->getEventDispatcher()->addEventListenerWithFixedPriority(below_.get(), 10);
    }
    void TearDown() override {
        // The callback captures this, so the dispatcher must drop the listener before the fixture
        // is destroyed.
        director_.director()->getEventDispatcher()->removeEventListener(below_.get());
        character_->removeFromParent();
        character_.reset();
        LegacyCharacterTestBase::TearDown();
    }

    bool skeletal() const { return GetParam() == Engine::Skeletal; }

    RefPtr<EngineTouchArmature> character_;
    RefPtr<engine::EventListenerTouchOneByOne> below_;
    int belowBegan_ = 0;
    testing_support::InputInjector input_{director_};
};

TEST_P(EngineTouchArmatureTest, ATouchIsClaimedAndReportedAsEachEngineRules) {
    struct Case {
        const char* name;
        std::function<void(EngineTouchArmature*, Recorder*)> setUp;
        Vec2 to; ///< where the finger ends, from kInside
        bool skeletalClaims;
        Strings skeletalCalls;
        bool legacyClaims;
        Strings legacyCalls;
    };
    const Case cases[] = {
        {"nothing to tell", [](EngineTouchArmature*, Recorder*) {}, Vec2(), false, {}, false, {}},
        {"a click selector alone",
         [](EngineTouchArmature* c, Recorder* r) {
             // Selectors go by position after the target: began, moved, ended, one slot that stays
             // null in every row, then click. Here click alone makes the skeletal character claim
             // the touch, while the legacy one lets it pass.
             c->setTargetCallback(r, nullptr, nullptr, nullptr, nullptr, sel(&Recorder::click));
         },
         Vec2(),
         true,
         {"click"},
         false,
         {}},
        {"every selector, a tap",
         [](EngineTouchArmature* c, Recorder* r) {
             c->setTargetCallback(r, sel(&Recorder::began), sel(&Recorder::moved), sel(&Recorder::ended), nullptr,
                                  sel(&Recorder::click));
         },
         Vec2(),
         true,
         {"began", "ended", "click"},
         true,
         {"began", "ended"}},
        {"every selector, a move of 30 points",
         [](EngineTouchArmature* c, Recorder* r) {
             // The same selectors as the tap row, so the move alone accounts for the skeletal
             // character's missing click.
             c->setTargetCallback(r, sel(&Recorder::began), sel(&Recorder::moved), sel(&Recorder::ended), nullptr,
                                  sel(&Recorder::click));
         },
         Vec2(30, 0),
         true,
         {"began", "moved", "ended"},
         true,
         {"began", "moved", "ended"}},
        {"dragging without a target",
         [](EngineTouchArmature* c, Recorder*) { c->startDrag(); },
         Vec2(10, 0),
         true,
         {},
         true,
         {}},
        {"touch disabled",
         [](EngineTouchArmature* c, Recorder* r) {
             // A click selector is enough for a skeletal claim, so there the refusal must come
             // from the disabled flag.
             c->setTargetCallback(r, sel(&Recorder::began), nullptr, nullptr, nullptr, sel(&Recorder::click));
             c->setTouchEnable(false);
         },
         Vec2(),
         false,
         {},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Recorder> recorder = Recorder::make();
        // Without this reset, the selectors of the 30-point row would still report in the drag
        // row, which expects no calls, and its drag would carry on into the disabled row.
        character_->setTargetCallback(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        character_->stopDrag();
        character_->setTouchEnable(true);
        c.setUp(character_.get(), recorder.get());
        belowBegan_ = 0;
        input_.touchBegin(kInside);
        // A zero offset sends no move at all, so a tap must not record "moved".
        if (c.to != Vec2()) {
            input_.touchMove(kInside + c.to);
        }
        input_.touchEnd(kInside + c.to);
        // A claimed touch never reaches the lower listener. For the click-only row this expects 0
        // on the skeletal engine and 1 on the legacy one.
        EXPECT_EQ(belowBegan_, (skeletal() ? c.skeletalClaims : c.legacyClaims) ? 0 : 1);
        EXPECT_EQ(recorder->calls, skeletal() ? c.skeletalCalls : c.legacyCalls);
        EXPECT_NE(character_->getTouchKeep(), nullptr);
        // A drag can shift the character, and kInside is a fixed point, so the next row needs it
        // back in place.
        character_->setPosition(kPlace);
    }
}

TEST_P(EngineTouchArmatureTest, APlayChainWhoseRequestCannotStartIsDroppedWholeAndTheCurrentPlayGoesOn) {
    const int known = 1;
    character_->playByIndex(known, 1);
    auto head = std::make_unique<ArmPlayVo>();
    head->armatureName = character_->getNameNow();
    // The armature name is the current one, so the index is what keeps this request from starting.
    head->movementIndex = 99;
    head->next = std::make_unique<ArmPlayVo>();
    head->next->armatureName = head->armatureName;
    character_->playByVo(std::move(head));
    // An empty queue shows that the second request was dropped along with the head, not kept for
    // later.
    EXPECT_EQ(character_->getQueuedPlay(), nullptr);
    EXPECT_EQ(character_->getNowIndexInt(), known);
    EXPECT_TRUE(character_->isAnimatePlaying());
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EngineTouchArmatureTest, ::testing::Values(Engine::Skeletal, Engine::Legacy),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             // Names the instances by engine; gtest would otherwise number them 0
                             // and 1. It accepts only letters, digits and underscores here.
                             return info.param == Engine::Skeletal ? std::string("Skeletal") : std::string("Legacy");
                         });

} // namespace
