#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillo::foundation {
class UserDefaults;
}

namespace quillo::storage {

// The last search terms, most recent first, kept in the user's settings for
// the search screen's suggestions. Main thread only.
class RecentSearches final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app creates the one RecentSearches")
    Q_PROPERTY(QStringList terms READ termsList NOTIFY termsChanged)

public:
    static constexpr std::string_view key = "search.recents";
    static constexpr std::size_t limit = 8;

    // Reads the terms stored in `defaults`, which must outlive the model.
    explicit RecentSearches(foundation::UserDefaults& defaults, QObject* parent = nullptr);

    // The app's list over UserDefaults::standard(), made on first use.
    static RecentSearches& shared();

    const std::vector<std::string>& terms() const { return m_terms; }
    QStringList termsList() const;

    // Puts the trimmed term first, in the case it was typed, instead of any
    // term equal to it but for case; keeps the first eight. A term of fewer
    // than two characters is not kept.
    void record(std::string_view term);
    // Removes every term that is exactly `term`.
    void remove(std::string_view term);
    // Forgets every term.
    void clear();

    void record(const char* term) { record(std::string_view(term)); }
    void remove(const char* term) { remove(std::string_view(term)); }
    Q_INVOKABLE void record(const QString& term) { record(std::string_view(term.toStdString())); }
    Q_INVOKABLE void remove(const QString& term) { remove(std::string_view(term.toStdString())); }

signals:
    void termsChanged();

private:
    void setTerms(std::vector<std::string> terms);

    foundation::UserDefaults& m_defaults;
    std::vector<std::string> m_terms;
};

}  // namespace quillo::storage
