#include "platform/pdf/Document.h"

#include "platform/pdf/DocumentObjects.h"
#include "platform/pdf/DocumentState.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

// The page order: inserting, removing and exchanging pages, with the form
// fields whose widgets come and go with them.

namespace quillo::pdfdoc {

namespace {

QPDFObjectHandle formDictionary(QPDF& q)
{
    auto form = q.getRoot().getKey("/AcroForm");
    return form.isDictionary() ? form : QPDFObjectHandle::newNull();
}

bool hasWidgets(QPDFObjectHandle page)
{
    auto annots = page.getKey("/Annots");
    if (!annots.isArray())
        return false;
    for (auto& annot : annots.aitems())
        if (annot.isDictionary() && annot.getKey("/Subtype").isNameAndEquals("/Widget"))
            return true;
    return false;
}

// The widgets a field stands for: itself when it is one, and those below it,
// followed at most kMaxFieldDepth levels down and never twice.
void collectWidgets(QPDFObjectHandle field, int depth, std::set<QPDFObjGen>& seen, std::vector<QPDFObjGen>& out)
{
    if (depth > kMaxFieldDepth || !field.isDictionary() || !seen.insert(field.getObjGen()).second)
        return;
    auto kids = field.getKey("/Kids");
    if (field.getKey("/Subtype").isNameAndEquals("/Widget") || !kids.isArray())
        out.push_back(field.getObjGen());
    if (kids.isArray())
        for (auto& kid : kids.aitems())
            collectWidgets(kid, depth + 1, seen, out);
}

// Takes out of the form the fields none of whose widgets is on a page.
void dropFieldsWithoutWidgets(DocumentState& state)
{
    auto form = formDictionary(*state.qpdf);
    auto fields = form.isDictionary() ? form.getKey("/Fields") : QPDFObjectHandle::newNull();
    if (!fields.isArray())
        return;
    std::set<QPDFObjGen> shown;
    for (auto page : state.pages()) {
        auto annots = page.getKey("/Annots");
        if (annots.isArray())
            for (auto& annot : annots.aitems())
                if (annot.isDictionary())
                    shown.insert(annot.getObjGen());
    }
    for (int i = fields.getArrayNItems() - 1; i >= 0; --i) {
        std::set<QPDFObjGen> seen;
        std::vector<QPDFObjGen> widgets;
        collectWidgets(fields.getArrayItem(i), 0, seen, widgets);
        if (std::none_of(widgets.begin(), widgets.end(), [&](const QPDFObjGen& w) { return shown.count(w) > 0; }))
            fields.eraseItem(i);
    }
}

// Each page copy gets fields of its own; a widget whose field already has a
// copy here (its other widgets came with an earlier page) joins that copy
// instead, and the fields left without widgets leave the form. The copy's
// annotations stand in the order of the source page's.
void joinCopiedFields(DocumentState& state, const DocumentState* source, QPDFObjectHandle from, QPDFObjectHandle to)
{
    auto sourceAnnots = from.getKey("/Annots");
    auto copiedAnnots = to.getKey("/Annots");
    if (!sourceAnnots.isArray() || !copiedAnnots.isArray()
        || sourceAnnots.getArrayNItems() != copiedAnnots.getArrayNItems())
        return;
    bool joined = false;
    for (int i = 0; i < sourceAnnots.getArrayNItems(); ++i) {
        auto original = sourceAnnots.getArrayItem(i);
        auto copy = copiedAnnots.getArrayItem(i);
        if (!original.isDictionary() || !copy.isDictionary()
            || !original.getKey("/Subtype").isNameAndEquals("/Widget"))
            continue;
        auto field = original.getKey("/Parent");
        auto copiedField = copy.getKey("/Parent");
        if (!field.isDictionary() || !field.isIndirect() || !copiedField.isDictionary())
            continue;
        const auto [known, added] = state.copiedFields.try_emplace({source, field.getObjGen()}, copiedField);
        if (added || known->second.getObjGen() == copiedField.getObjGen())
            continue;
        // Out of the field made for this page, into the one made before.
        auto kids = copiedField.getKey("/Kids");
        if (kids.isArray())
            for (int k = kids.getArrayNItems() - 1; k >= 0; --k)
                if (kids.getArrayItem(k).getObjGen() == copy.getObjGen())
                    kids.eraseItem(k);
        auto joinedKids = known->second.getKey("/Kids");
        if (!joinedKids.isArray()) {
            joinedKids = QPDFObjectHandle::newArray();
            known->second.replaceKey("/Kids", joinedKids);
        }
        joinedKids.appendItem(copy);
        copy.replaceKey("/Parent", known->second);
        joined = true;
    }
    if (joined)
        dropFieldsWithoutWidgets(state);
}

}  // namespace

void Document::insertPage(const Page& page, int index)
{
    if (!m_state->qpdf)
        return;
    try {
        QPDF& q = *m_state->qpdf;
        QPDFPageDocumentHelper pages(q);
        const int before = static_cast<int>(m_state->pages().size());
        QPDFPageObjectHelper source(page.m_ref->object);
        // The page takes its inherited boxes, turn and resources along.
        page.m_ref->document->pages();
        if (page.m_ref->document != m_state)
            m_state->keep(page.m_ref->document);
        // qpdf copies a page of another document, and makes a shallow copy of
        // one already in this document.
        placePage(pages, m_state->pages(), source, index);
        m_state->changed();
        QPDF* from = page.m_ref->document->qpdf.get();
        if (!from || !hasWidgets(page.m_ref->object))
            return;
        const auto& now = m_state->pages();
        const int at = index < 0 || index >= before ? static_cast<int>(now.size()) - 1 : index;
        if (at < 0 || at >= static_cast<int>(now.size()))
            return;
        // The copy's widgets become its own, and their fields join the form.
        QPDFObjectHandle placed = now[static_cast<std::size_t>(at)];
        QPDFAcroFormDocumentHelper into(q);
        if (from == &q) {
            into.fixCopiedAnnotations(placed, page.m_ref->object, into);
        } else {
            QPDFAcroFormDocumentHelper fromForm(*from);
            into.fixCopiedAnnotations(placed, page.m_ref->object, fromForm);
        }
        joinCopiedFields(*m_state, page.m_ref->document.get(), page.m_ref->object, placed);
    } catch (const std::exception&) {
    }
}

void Document::removePage(int index)
{
    if (!m_state->qpdf)
        return;
    try {
        auto all = m_state->pages();
        if (index < 0 || index >= static_cast<int>(all.size()))
            return;
        const bool hadWidgets = hasWidgets(all[static_cast<std::size_t>(index)]);
        QPDFPageDocumentHelper(*m_state->qpdf).removePage(QPDFPageObjectHelper(all[static_cast<std::size_t>(index)]));
        m_state->changed();
        if (hadWidgets)
            dropFieldsWithoutWidgets(*m_state);
    } catch (const std::exception&) {
    }
}


void Document::exchangePages(int first, int second)
{
    if (!m_state->qpdf || first == second)
        return;
    try {
        auto all = m_state->pages();
        const int n = static_cast<int>(all.size());
        if (first < 0 || second < 0 || first >= n || second >= n)
            return;
        std::swap(all[static_cast<std::size_t>(first)], all[static_cast<std::size_t>(second)]);
        m_state->layPagesFlat(all);
        m_state->changed();
    } catch (const std::exception&) {
    }
}

}  // namespace quillo::pdfdoc
