#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tovel {

// A URL parsed strictly, with its scheme and host kept exactly as the user wrote them:
// QUrl lower-cases both, but several recognition rules test them as written.
struct WrittenUrl
{
    QUrl url;
    QString scheme;              // as written; empty when there is none
    std::optional<QString> host; // as written; absent when the text has no authority part

    [[nodiscard]] bool hasScheme() const { return !scheme.isEmpty(); }
    [[nodiscard]] bool isHttp() const; // scheme, lower-cased, is http or https
    [[nodiscard]] QString hostOrEmpty() const { return host.value_or(QString()); }
};

[[nodiscard]] std::optional<WrittenUrl> parseUrl(const QString &text);

// Trims spaces and tabs only; line breaks stay.
[[nodiscard]] QString trimSpacesAndTabs(const QString &text);
// Trims white space and line breaks (Unicode white space included).
[[nodiscard]] QString trimWhitespace(const QString &text);

// The text after the last dot of the URL path's last component, as written; empty when there is none.
[[nodiscard]] QString pathExtension(const QUrl &url);

// The last component of the decoded URL path.
[[nodiscard]] QString lastPathComponent(const QUrl &url);

// The address without the user name and password it may carry ("https://user:secret@host/feed.xml"
// gives "https://host/feed.xml"): what may be stored, printed or reported. Fetching keeps the full one.
[[nodiscard]] QUrl withoutCredentials(const QUrl &url);
// The same for every address written in a text ("scheme://user:secret@host" anywhere in it); the rest
// of the text stays as it is.
[[nodiscard]] QString withoutCredentials(const QString &text);

} // namespace tovel
