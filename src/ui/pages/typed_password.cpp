/*
 * Typed text passes from the prompt's QString through a temporary UTF-8 array into SecretBytes,
 * and both earlier buffers are overwritten.
 */
#include "ui/pages/typed_password.h"

#include <QByteArray>

namespace orvane::ui {

TypedPassword::TypedPassword(QString& typed)
{
    QByteArray utf8 = typed.toUtf8();
    bytes_ = std::make_unique<platform::SecretBytes>(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    platform::secure_zero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    // Clearing alone would drop the buffer with its characters still in memory.
    typed.fill(QChar(u'\0'));
    typed.clear();
}

std::string_view TypedPassword::view() const
{
    // The view points into bytes_, so it must not outlive this object.
    return {reinterpret_cast<const char*>(bytes_->data()), bytes_->size()};
}

std::optional<TypedPassword> ask_password(Dialogs& dialogs, QWidget* parent, const QString& title,
                                          const QString& prompt)
{
    std::optional<QString> typed = dialogs.ask_text(parent, title, prompt, TextEcho::password);
    if (!typed) {
        return std::nullopt;
    }
    return TypedPassword(*typed);
}

} // namespace orvane::ui
