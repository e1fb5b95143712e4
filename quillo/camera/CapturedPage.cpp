/*
 * Keeps one page's pictures as shared immutable buffers and mirrors them on the capture image
 * board under a prefix made from the page id. The setters compare with the current value first,
 * then store, update the board where a picture changed, and only then emit. A new source or filter
 * leaves the old thumbnail in place, and currentRendering() decides whether it still fits the
 * page.
 */
#include "quillo/camera/CapturedPage.h"

#include "quillo/design/QtStrings.h"

namespace quillo::camera {

namespace {

bool sameBytes(const CapturedPage::Data& a, const std::optional<Bytes>& b)
{
    // With one side absent the two are equal only if both are, so the dereferences below always
    // have a value.
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

}  // namespace

CapturedPage::CapturedPage(Bytes originalData, capture::ScanFilter filter, QObject* parent)
    : QObject(parent), m_id(QUuid::createUuid()),
      m_originalData(std::make_shared<const Bytes>(std::move(originalData))), m_filter(filter)
{
    post("original", m_originalData);
}

CapturedPage::~CapturedPage() { CaptureImageBoard::shared().removeAll(boardKey()); }

std::string CapturedPage::boardKey() const
{
    return "page/" + m_id.toString(QUuid::WithoutBraces).toStdString() + "/";
}

void CapturedPage::post(const char* name, const Data& data) const
{
    CaptureImageBoard::shared().post(boardKey() + name, data);
}

QString CapturedPage::filterName() const { return design::toQString(capture::rawValue(m_filter)); }

const Bytes& CapturedPage::sourceData() const
{
    return m_usesFlattened && m_flattenedData ? *m_flattenedData : *m_originalData;
}

const CapturedPage::Data& CapturedPage::sourceHandle() const
{
    return m_usesFlattened && m_flattenedData ? m_flattenedData : m_originalData;
}

const Bytes* CapturedPage::currentRendering() const
{
    // The turn is not checked here, because a rendering is made without it.
    if (!m_thumbnail || m_renderedFilter != m_filter)
        return nullptr;
    // The source is compared by buffer identity, not content. The weak pointer yields null once
    // the source buffer is gone, so a later buffer at the same address can't pass for it.
    const auto from = m_renderedFrom.lock();
    return from && from == sourceHandle() ? m_thumbnail.get() : nullptr;
}

const Bytes& CapturedPage::shownData(bool comparing) const
{
    if (comparing)
        return sourceData();
    return m_thumbnail ? *m_thumbnail : *m_originalData;
}

QString CapturedPage::shownImage() const
{
    return design::toQString(boardKey() + (m_thumbnail ? "thumbnail/" + std::to_string(m_thumbnailRevision)
                                                           : std::string("original")));
}

QString CapturedPage::sourceImage() const
{
    return design::toQString(boardKey() + (m_usesFlattened && m_flattenedData ? "flattened" : "original"));
}

void CapturedPage::setFlattenedData(std::optional<Bytes> data)
{
    if (sameBytes(m_flattenedData, data))
        return;
    // A new buffer means that a rendering made from the old one no longer matches in
    // currentRendering().
    m_flattenedData = data ? std::make_shared<const Bytes>(std::move(*data)) : nullptr;
    post("flattened", m_flattenedData);
    emit flattenedDataChanged();
    if (m_usesFlattened)
        emit sourceChanged();
}

void CapturedPage::setUsesFlattened(bool uses)
{
    if (m_usesFlattened == uses)
        return;
    m_usesFlattened = uses;
    emit usesFlattenedChanged();
    if (m_flattenedData)
        emit sourceChanged();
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
    // Done before the comparison: bytes set this way don't count as a rendering, even when they
    // equal the present thumbnail.
    m_renderedFrom.reset();
    if (sameBytes(m_thumbnail, data))
        return;
    replaceThumbnail(data ? std::make_shared<const Bytes>(std::move(*data)) : nullptr);
}

void CapturedPage::setRendering(Data data, capture::ScanFilter filter, const Data& source)
{
    // Recorded before the early return, so an identical picture made with another filter becomes
    // current without a new revision or signal.
    m_renderedFrom = source;
    m_renderedFilter = filter;
    if (data == m_thumbnail || (data && m_thumbnail && *data == *m_thumbnail))
        return;
    replaceThumbnail(std::move(data));
}

void CapturedPage::replaceThumbnail(Data data)
{
    // The old key must go before the counter moves on. With revision 2 shown, "thumbnail/2" is
    // removed and "thumbnail/3" posted; clearing the thumbnail also uses up a number.
    CaptureImageBoard::shared().remove(boardKey() + "thumbnail/" + std::to_string(m_thumbnailRevision));
    m_thumbnail = std::move(data);
    ++m_thumbnailRevision;
    if (m_thumbnail)
        post(("thumbnail/" + std::to_string(m_thumbnailRevision)).c_str(), m_thumbnail);
    emit thumbnailChanged();
}

}  // namespace quillo::camera
