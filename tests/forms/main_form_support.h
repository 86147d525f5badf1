// Driving a real main window in tests: the user's edits of a field (typing and pasting go
// through the control's own change notification), key presses, choices made in lists, and
// reading octets back.
#pragma once

#include "MainUnit.h"
#include "kit/testing/scripted_services.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace mainform_test {

inline std::string Hex(const quorvel::NOctetString& octets) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t o : octets) {
        out += digits[o >> 4];
        out += digits[o & 15];
    }
    return out;
}

inline QString QHex(const quorvel::NOctetString& octets) { return QString::fromStdString(Hex(octets)); }

// Text inserted at the caret as the user's own edit (what a paste does): the control raises
// its change, which runs the field's change handler.
inline void UserInsert(kit::RichEdit* field, const QString& text) { field->insertPlainText(text); }

// The whole text replaced by the user (select all, paste).
inline void UserReplace(kit::RichEdit* field, const QString& text) {
    field->selectAll();
    UserInsert(field, text);
}

// A key typed into a widget, as the window system delivers it.
inline void SendKey(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text) SendKey(widget, Qt::Key_unknown, QString(c));
}

// A choice picked by the user in a drop-down list: its change runs.
inline void UserPick(kit::ComboList* list, int index) {
    list->SetItemIndex(index);
    emit list->activated(index);
}

// True when another thread can take the lock, i.e. nobody holds it.
inline bool LockIsFree(platform::CriticalSection& lock) {
    bool free = false;
    std::thread probe([&] {
        free = lock.tryEnter();
        if (free) lock.leave();
    });
    probe.join();
    return free;
}

// Colours on a white window with black text.
constexpr kit::TColor requiredColor = 0x00DDFFCC;  // white ^ 0x220033
constexpr kit::TColor invalidColor = 0x000000FF;   // black ^ 0xFF
constexpr kit::TColor textColor = 0x00000000;

class MainFormTest : public ::testing::Test {
protected:
    MainFormTest() : form(std::make_unique<TMainForm>()) { form->show(); }
    kit::testing::ScriptedServices& script() { return kit::testing::Script(); }
    std::unique_ptr<TMainForm> form;
};

}  // namespace mainform_test
