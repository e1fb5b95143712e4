#pragma once

#include "quillo/capture/IDPhotoSpec.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <string>
#include <vector>

namespace quillo::camera {

// The "All sizes" sheet of the ID photo editor: every standard size, one
// family at a time, or searched across all of them by name, millimetre label
// or inch label. A tap reports the size and leaves closing to the presenter;
// the query and the family start afresh with every sheet. Main thread only.
class IDPhotoSizesModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the ID photo editor")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY listChanged)
    Q_PROPERTY(QString family READ familyName WRITE setFamilyName NOTIFY listChanged)
    // One entry per family: family, title.
    Q_PROPERTY(QVariantList families READ families CONSTANT)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY listChanged)
    // One entry per listed size: name, displayName, detail, tileWidth, selected, accessibleName.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY listChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)

public:
    IDPhotoSizesModel(std::string selectionName, std::function<void(const capture::IDPhotoSpec&)> onPick,
                      std::function<void()> onCancel, QObject* parent = nullptr);

    // The sizes listed for a query and a family: the query trimmed of spaces
    // and tabs searches every family, case-insensitively, in the display
    // name, the millimetre label and the inch label; a blank one lists the family.
    static std::vector<capture::IDPhotoSpec> filtered(const QString& query, capture::IDPhotoSpec::Family family);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString familyName() const;
    void setFamilyName(const QString& name);
    capture::IDPhotoSpec::Family family() const { return m_family; }
    QVariantList families() const;
    bool isSearching() const;
    const std::vector<capture::IDPhotoSpec>& listed() const { return m_listed; }
    QVariantList rows() const;
    QString emptyText() const;

    Q_INVOKABLE void pick(const QString& name);
    Q_INVOKABLE void cancel();

signals:
    void listChanged();

private:
    void refresh();

    std::string m_selectionName;
    std::function<void(const capture::IDPhotoSpec&)> m_onPick;
    std::function<void()> m_onCancel;
    QString m_query;
    capture::IDPhotoSpec::Family m_family = capture::IDPhotoSpec::Family::common;
    std::vector<capture::IDPhotoSpec> m_listed;
};

}  // namespace quillo::camera
