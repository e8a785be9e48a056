#pragma once

#include "engine/events/Event.h"

namespace engine {

/// A key going down or up. Engine thread only.
class EventKeyboard : public Event {
public:
    /// Numeric values are stable: hosts and scripts pass them as integers (the back key is 6). Letters and digits
    /// use their ASCII codes.
    enum class KeyCode : int {
        KEY_NONE = 0,
        KEY_TAB = 1,
        KEY_BACKSPACE = 2,
        KEY_DELETE = 3,
        KEY_INSERT = 4,
        KEY_PAUSE = 5,
        KEY_BACK = 6, ///< Android's back key; the desktop's escape key is the same key
        KEY_ESCAPE = KEY_BACK,
        KEY_MENU = 7,
        KEY_ENTER = 8,
        KEY_SPACE = 9,
        KEY_HOME = 10,
        KEY_END = 11,
        KEY_PAGE_UP = 12,
        KEY_PAGE_DOWN = 13,
        KEY_LEFT_ARROW = 14,
        KEY_RIGHT_ARROW = 15,
        KEY_UP_ARROW = 16,
        KEY_DOWN_ARROW = 17,
        KEY_SHIFT = 18,
        KEY_CTRL = 19,
        KEY_ALT = 20,
        KEY_VOLUME_UP = 21,
        KEY_VOLUME_DOWN = 22,
        KEY_SEARCH = 23,
        KEY_0 = '0',
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
        KEY_A = 'A',
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z,
        KEY_F1 = 112,
        KEY_F2,
        KEY_F3,
        KEY_F4,
        KEY_F5,
        KEY_F6,
        KEY_F7,
        KEY_F8,
        KEY_F9,
        KEY_F10,
        KEY_F11,
        KEY_F12,
    };

    EventKeyboard(KeyCode keyCode, bool pressed) : Event(Type::Keyboard), keyCode_(keyCode), pressed_(pressed) {}

    KeyCode getKeyCode() const { return keyCode_; }
    bool isPressed() const { return pressed_; }

private:
    KeyCode keyCode_;
    bool pressed_;
};

} // namespace engine
