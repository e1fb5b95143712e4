/*
 * Keeps the list in m_terms and mirrors it to the settings, which are read once, in the
 * constructor. record() and remove() change a copy, pass it to setTerms(), which signals only when
 * the list differs, and then write it out; clear() removes the key instead.
 */
#include "quillo/library/RecentSearches.h"

#include "platform/foundation/Unicode.h"
#include "platform/foundation/UserDefaults.h"

namespace quillo::storage {

namespace unicode = foundation::unicode;

RecentSearches::RecentSearches(foundation::UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_terms(defaults.getStringList(key, {}))
{
}

RecentSearches& RecentSearches::shared()
{
    static RecentSearches recents(foundation::UserDefaults::standard());
    return recents;
}

QStringList RecentSearches::termsList() const
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(m_terms.size()));
    for (const auto& term : m_terms)
        list.append(QString::fromStdString(term));
    return list;
}

void RecentSearches::setTerms(std::vector<std::string> terms)
{
    if (terms == m_terms)
        return;
    m_terms = std::move(terms);
    emit termsChanged();
}

void RecentSearches::record(std::string_view term)
{
    std::string trimmed = unicode::trimmingWhitespaceAndNewlines(term);
    if (unicode::graphemeCount(trimmed) < 2)
        return;
    std::vector<std::string> terms = m_terms;
    // Recording "Tax" over "scan", "tax" gives "Tax", "scan": the older spelling goes first, so
    // the list grows only with a new term, and a ninth one pushes out the last.
    std::erase_if(terms, [&](const std::string& kept) {
        return unicode::equals(kept, trimmed, unicode::TextOptions::caseInsensitive);
    });
    terms.insert(terms.begin(), std::move(trimmed));
    if (terms.size() > limit)
        terms.resize(limit);
    setTerms(std::move(terms));
    // Writes m_terms, since the local list has been moved away.
    m_defaults.set(key, m_terms);
}

void RecentSearches::remove(std::string_view term)
{
    std::vector<std::string> terms = m_terms;
    std::erase(terms, term);
    setTerms(std::move(terms));
    m_defaults.set(key, m_terms);
}

void RecentSearches::clear()
{
    setTerms({});
    m_defaults.remove(key);
}

}  // namespace quillo::storage
