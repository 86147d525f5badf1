// Scope guards of the main window's handlers: whatever ends a handler, an exception included,
// leaves the update lock released, the Updating flag as it was, busy cursors reset and
// self-disabled buttons enabled again.
#pragma once

#include "kit/kit.h"
#include "platform/system.h"
#include "required_tint.h"

namespace mainunit {

// Holds a critical section for a scope.
class LockGuard {
public:
    explicit LockGuard(platform::CriticalSection& lock) : lock_(lock) { lock_.enter(); }
    ~LockGuard() { lock_.leave(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    platform::CriticalSection& lock_;
};

// Sets a flag for a scope and puts back the value it had.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = saved_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

// The hourglass on a control for a scope.
class BusyCursor {
public:
    explicit BusyCursor(kit::Control* control) : control_(control) { control_->SetCursor(kit::Cursor::HourGlass); }
    ~BusyCursor() { control_->SetCursor(kit::Cursor::Default); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    kit::Control* control_;
};

// A control disabled for a scope and enabled again at its end.
class DisabledScope {
public:
    explicit DisabledScope(kit::Control* control) : control_(control) { control_->SetEnabled(false); }
    ~DisabledScope() { control_->SetEnabled(true); }
    DisabledScope(const DisabledScope&) = delete;
    DisabledScope& operator=(const DisabledScope&) = delete;

private:
    kit::Control* control_;
};

// A field's text and colour writes grouped into one change: its view is brought up to date
// once, at the end.
class FieldUpdate {
public:
    explicit FieldUpdate(kit::RichEdit* field) : field_(field) { field_->BeginUpdate(); }
    ~FieldUpdate() { field_->EndUpdate(); }
    FieldUpdate(const FieldUpdate&) = delete;
    FieldUpdate& operator=(const FieldUpdate&) = delete;

private:
    kit::RichEdit* field_;
};

// The colour of the characters of a field that are not digits, from the system colour.
inline kit::TColor InvalidCharColor() { return platform::getSysColor(platform::COLOR_WINDOWTEXT) ^ 0xFF; }

// Enables a control and paints it, or disables it and paints it clBtnFace.
inline void SetInUse(kit::Control* control, bool inUse, kit::TColor colorInUse) {
    control->SetEnabled(inUse);
    control->SetColor(inUse ? colorInUse : kit::clBtnFace);
}

// The digest names of every hash selector, in the order of the digest ids (0 MD2 ... 10 SHA-512),
// so that an item index is the id.
const QStringList& HashNames();

// QString and UTF-16 views of the same text.
inline std::u16string_view View(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}
inline QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace mainunit
