#include "quillo/camera/CapturedPage.h"

#include "quillo/navigation/QtStrings.h"

namespace quillo::camera {

CapturedPage::CapturedPage(Bytes originalData, capture::ScanFilter filter, QObject* parent)
    : QObject(parent), m_id(QUuid::createUuid()), m_originalData(std::move(originalData)), m_filter(filter)
{
}

QString CapturedPage::filterName() const { return navigation::toQString(capture::rawValue(m_filter)); }

const Bytes& CapturedPage::sourceData() const
{
    return m_usesFlattened && m_flattenedData ? *m_flattenedData : m_originalData;
}

const Bytes& CapturedPage::shownData(bool comparing) const
{
    if (comparing)
        return sourceData();
    return m_thumbnail ? *m_thumbnail : m_originalData;
}

void CapturedPage::setFlattenedData(std::optional<Bytes> data)
{
    if (m_flattenedData == data)
        return;
    m_flattenedData = std::move(data);
    emit flattenedDataChanged();
}

void CapturedPage::setUsesFlattened(bool uses)
{
    if (m_usesFlattened == uses)
        return;
    m_usesFlattened = uses;
    emit usesFlattenedChanged();
}

void CapturedPage::setFilter(capture::ScanFilter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit filterChanged();
}

void CapturedPage::setRotationQuarters(int quarters)
{
    if (m_rotationQuarters == quarters)
        return;
    m_rotationQuarters = quarters;
    emit rotationQuartersChanged();
}

void CapturedPage::setThumbnail(std::optional<Bytes> data)
{
    if (m_thumbnail == data)
        return;
    m_thumbnail = std::move(data);
    ++m_thumbnailRevision;
    emit thumbnailChanged();
}

}  // namespace quillo::camera
