#pragma once

// Passwords typed into the settings prompts: held as UTF-8 in memory that is
// zeroed as soon as the password is no longer needed, never logged or shown.

#include "platform/crypto.h"
#include "ui/common/dialogs.h"

#include <QString>

#include <memory>
#include <optional>
#include <string_view>

namespace orvane::ui {

class TypedPassword {
  public:
    // Takes the prompt's text and overwrites the prompt's copy.
    explicit TypedPassword(QString& typed);

    std::string_view view() const;
    bool same_as(const TypedPassword& other) const { return view() == other.view(); }

  private:
    std::unique_ptr<platform::SecretBytes> bytes_;
};

// A password prompt; absent when cancelled.
std::optional<TypedPassword> ask_password(Dialogs& dialogs, QWidget* parent, const QString& title,
                                          const QString& prompt);

} // namespace orvane::ui
