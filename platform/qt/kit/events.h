// Events, the handler dispatcher and colours of the component kit.
//
// Every handler that Qt starts (a click, a key, a timer tick, a menu choice) runs through
// Guarded(), which catches whatever it throws and shows it in the application's exception box;
// no exception ever crosses a Qt slot and the program goes on. Events raised by the program
// itself (a text written from code raises Change) call the handler directly, so an exception
// travels back to the code that wrote, as it would through a plain function call, and is shown
// by the Guarded() frame of the outermost handler.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace kit {

class Component;

// Runs a handler that Qt started; returns false when it threw (the exception box was shown).
bool Guarded(const std::function<void()>& handler);
// The text that the exception box shows for an exception caught by Guarded().
QString ExceptionText(const std::exception_ptr& error);

// A handler slot: assigned by the form, raised by the control.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    Event& operator=(Handler handler) {
        handler_ = std::move(handler);
        return *this;
    }
    explicit operator bool() const { return static_cast<bool>(handler_); }
    // Raised from program code: exceptions reach the caller.
    void operator()(Args... args) const {
        if (handler_) handler_(args...);
    }

private:
    Handler handler_;
};

using NotifyEvent = Event<Component*>;
// The typed character by reference; set it to 0 to discard it.
using KeyPressEvent = Event<Component*, char16_t&>;
enum class MouseButton { Left, Right, Middle };
using MouseEvent = Event<Component*, MouseButton, int, int>;

// Binds a member function of a form as a handler: `Button->OnClick = Bind(this, &T::ButtonClick);`
template <class T, class... A>
auto Bind(T* object, void (T::*method)(A...)) {
    return [object, method](A... args) { (object->*method)(args...); };
}

// Colours are Windows COLORREF values, 0x00BBGGRR, so that tints made by XOR keep their meaning.
using TColor = std::uint32_t;
constexpr TColor clWindow = 0x00FFFFFF;
constexpr TColor clWindowText = 0x00000000;
constexpr TColor clBtnFace = 0x00F0F0F0;
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// Modal results of forms and buttons.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

}  // namespace kit
