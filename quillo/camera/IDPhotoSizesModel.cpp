/*
 * Backs a picker of ID photo sizes with a search text and a family choice. A change to either goes
 * through refresh, which recomputes m_listed with filtered and emits listChanged; rows and
 * emptyText then read that stored list. Picking or cancelling only calls the callbacks handed to
 * the constructor, so neither changes the list, the query or the marked row.
 */
#include "quillo/camera/IDPhotoSizesModel.h"

#include "quillo/design/QtStrings.h"

#include "platform/foundation/Localized.h"

#include <QVariantMap>

#include <algorithm>

namespace quillo::camera {

using capture::IDPhotoSpec;
using design::toQString;

namespace {

// Spaces and tabs only: a line break typed into the field is searched for.
QString trimmedOfBlanks(const QString& text)
{
    // Both ends move inward and stop when they meet, so text made only of blanks gives an empty
    // string. Inner blanks stay: " a b" gives "a b".
    qsizetype begin = 0, end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace

IDPhotoSizesModel::IDPhotoSizesModel(std::string selectionName, std::function<void(const IDPhotoSpec&)> onPick,
                                     std::function<void()> onCancel, QObject* parent)
    : QObject(parent), m_selectionName(std::move(selectionName)), m_onPick(std::move(onPick)),
      m_onCancel(std::move(onCancel))
{
    // Filled here so that rows is right before any setter runs; no signal is needed, as nothing
    // can be connected yet.
    m_listed = filtered(m_query, m_family);
}

std::vector<IDPhotoSpec> IDPhotoSizesModel::filtered(const QString& query, IDPhotoSpec::Family family)
{
    const QString needle = trimmedOfBlanks(query);
    std::vector<IDPhotoSpec> list;
    for (const IDPhotoSpec& spec : IDPhotoSpec::all()) {
        // A search ignores the family altogether, and one matching label is enough. The order of
        // IDPhotoSpec::all() is kept either way.
        const bool keep =
            needle.isEmpty()
                ? spec.family == family
                : (toQString(spec.displayName()).contains(needle, Qt::CaseInsensitive) ||
                   toQString(spec.sizeLabel()).contains(needle, Qt::CaseInsensitive) ||
                   toQString(spec.inchLabel()).contains(needle, Qt::CaseInsensitive));
        if (keep)
            list.push_back(spec);
    }
    return list;
}

void IDPhotoSizesModel::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    refresh();
}

QString IDPhotoSizesModel::familyName() const { return toQString(capture::rawValue(m_family)); }

void IDPhotoSizesModel::setFamilyName(const QString& name)
{
    // An unknown name leaves the family as it was. During a search a new family is stored but
    // shows only once the query is blank.
    const auto family = capture::idPhotoFamilyFromRawValue(name.toStdString());
    if (!family || *family == m_family)
        return;
    m_family = *family;
    refresh();
}

void IDPhotoSizesModel::refresh()
{
    m_listed = filtered(m_query, m_family);
    emit listChanged();
}

QVariantList IDPhotoSizesModel::families() const
{
    QVariantList list;
    for (auto family : capture::kAllIDPhotoFamilies)
        list.append(QVariantMap{{"family", toQString(capture::rawValue(family))},
                                {"title", toQString(capture::title(family))}});
    return list;
}

bool IDPhotoSizesModel::isSearching() const { return !trimmedOfBlanks(m_query).isEmpty(); }

QVariantList IDPhotoSizesModel::rows() const
{
    QVariantList list;
    for (const IDPhotoSpec& spec : m_listed) {
        const std::string name = spec.displayName();
        // tileWidth keeps the photo's shape at a height of 34: 35 × 45 mm gives 34 * 35 / 45,
        // about 26.4. The floor of 1 prevents a division by zero.
        list.append(QVariantMap{
            {"name", toQString(spec.name)},
            {"displayName", toQString(name)},
            {"detail", toQString(foundation::localizedFormat("%@  ·  %@", "%@  ·  %@", spec.sizeLabel(), spec.inchLabel()))},
            {"tileWidth", 34 * spec.sizeMM.width / std::max(spec.sizeMM.height, 1.0)},
            {"selected", spec.name == m_selectionName},
            {"accessibleName", toQString(foundation::localizedFormat("%@, %@", "%@, %@", name, spec.sizeLabel()))},
        });
    }
    return list;
}

QString IDPhotoSizesModel::emptyText() const
{
    if (!m_listed.empty())
        return {};
    return toQString(foundation::localizedFormat("No size matches “%@”", "No size matches “%@”", m_query.toStdString()));
}

void IDPhotoSizesModel::pick(const QString& name)
{
    const std::string wanted = name.toStdString();
    // Matches the key that rows hands out as name, not the display name; an unknown name is
    // ignored.
    for (const IDPhotoSpec& spec : IDPhotoSpec::all())
        if (spec.name == wanted) {
            if (m_onPick)
                m_onPick(spec);
            return;
        }
}

void IDPhotoSizesModel::cancel()
{
    if (m_onCancel)
        m_onCancel();
}

}  // namespace quillo::camera
