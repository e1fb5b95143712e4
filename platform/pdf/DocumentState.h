#pragma once

// For the document layer's own code: the state behind a Document and its
// pages, shared by the object side (Document.cpp) and the renderer's side
// (DocumentRendering.cpp, which hands pages to the renderer module), both on
// qpdf alone: a program loads the renderer only when it draws.

#include "platform/pdf/Document.h"
#include "platform/pdf/PageTree.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillo::pdfdoc {

inline Rect toRect(const QPDFObjectHandle::Rectangle& r)
{
    return Rect{r.llx, r.lly, r.urx - r.llx, r.ury - r.lly}.standardized();
}

inline std::optional<Rect> rectOf(QPDFObjectHandle value)
{
    if (!value.isRectangle())
        return std::nullopt;
    return toRect(value.getArrayAsRectangle());
}

// What the renderer keeps of one document; only the renderer's side knows
// what it is.
struct RendererState {
    virtual ~RendererState() = default;
};

struct DocumentState {
    std::filesystem::path file;  // empty for a document made in memory
    std::unique_ptr<QPDF> qpdf;  // absent while locked
    bool locked = false;
    std::string password;        // what unlocked it, for the renderer
    bool modified = false;
    // Documents whose pages were copied in: qpdf reads their streams when
    // this one is written, so they live as long as it does.
    std::vector<std::shared_ptr<DocumentState>> sources;

    void keep(const std::shared_ptr<DocumentState>& source)
    {
        if (std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    }

    // The renderer's side of the document (DocumentRendering.cpp), made on
    // first use and dropped whenever the document changes.
    std::unique_ptr<RendererState> rendering;
    // Pages whose render ran out of time, never tried again; pages found
    // within the render bounds or beyond them, until the document changes.
    std::set<QPDFObjGen> timedOutPages;
    std::map<QPDFObjGen, bool> withinBounds;

    void dropRenderer() { rendering.reset(); }

    void changed()
    {
        modified = true;
        withinBounds.clear();
        dropRenderer();
    }

    // The pages. Opening reads none of them: a page is found through the
    // tree's counts (PageTree.h) and its inherited boxes, turn and resources
    // are read from its ancestors when asked for. The tree is walked whole
    // (by qpdf, which repairs what it can, the inherited attributes then
    // copied onto every page) the first time the page order is to change,
    // when the counts cannot be trusted, or when a page is not where they
    // say: from then on the document has the pages the walk found.
    bool walked = false;
    std::optional<std::optional<int>> counted;  // the root's count, once read
    // The counts did not hold together: the pages are those of the walk,
    // which the file as it stands may not give another reader.
    bool repairedTree = false;

    // qpdf's own page list, valid until the page tree changes: the walk.
    const std::vector<QPDFObjectHandle>& pages()
    {
        static const std::vector<QPDFObjectHandle> none;
        if (!qpdf)
            return none;
        if (!walked) {
            if (pageTreeLoops(*qpdf))
                throw std::runtime_error("the page tree lists a node below itself");
            qpdf->pushInheritedAttributesToPage();
            walked = true;
            if (repairedTree)
                layPagesFlat(std::vector<QPDFObjectHandle>(qpdf->getAllPages()));
        }
        return qpdf->getAllPages();
    }

    // Makes the tree one node over the pages in this order, counted right
    // (the walk's order, so that the renderer and whoever reads a written
    // copy find the pages the walk found). For pages that carry their
    // attributes already: after the walk.
    void layPagesFlat(const std::vector<QPDFObjectHandle>& order)
    {
        auto root = qpdf->getRoot().getKey("/Pages");
        auto kids = QPDFObjectHandle::newArray();
        for (auto page : order) {
            page.replaceKey("/Parent", root);
            kids.appendItem(page);
        }
        root.replaceKey("/Kids", kids);
        root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(order.size())));
        qpdf->updateAllPagesCache();
    }

    int pageCount();
    // The page at `index`; absent when there is none.
    std::optional<QPDFObjectHandle> pageAt(int index);

    // The content that draws the layers in order, and its resources: each
    // layer's page as a form (copied in when it comes from another
    // document), except an inline layer, whose content is drawn directly.
    // `shown`: the only area of the content's space that is ever seen (a new
    // page's media box), so that an inline layer covering it needs no clip.
    struct PlacedLayers {
        std::string content;
        QPDFObjectHandle resources;
    };
    PlacedLayers placeLayers(std::span<const PageLayer> layers, const std::optional<Rect>& shown = std::nullopt);
    // The resources of `layer`'s page as this document's own (a copy that can
    // take the forms), and its content; absent when it cannot be drawn inline.
    std::optional<std::pair<QPDFObjectHandle, std::string>> inlineLayer(const PageLayer& layer, std::size_t count);
    // Inline layers' resource entries (fonts, graphics states, ...) by their
    // text: a drawing pass gives every page the same ones, written once as
    // objects of their own instead of again in every page's dictionary.
    std::map<std::string, QPDFObjectHandle> sharedResourceEntries;
    void shareResourceEntries(QPDFObjectHandle& resources);

    // The forms placeLayers made of other documents' pages, by page and by
    // what they draw, so that a page, or a page drawing exactly what an
    // earlier one drew, is placed as the form already made.
    std::map<std::pair<const DocumentState*, QPDFObjGen>, QPDFObjectHandle> formsByPage;
    std::map<std::string, QPDFObjectHandle> formsByDrawing;
    QPDFObjectHandle formOf(const PageRef& page);

    // The fields whose widgets were copied in, by document and field, and
    // their copies here: a field shown on several pages stays one field when
    // its pages come one by one.
    std::map<std::pair<const DocumentState*, QPDFObjGen>, QPDFObjectHandle> copiedFields;
};


struct PageRef {
    std::shared_ptr<DocumentState> document;
    mutable QPDFObjectHandle object;
    // Where the page was found before any walk of the tree, which is where
    // it stays until the walk.
    int foundAt = -1;

    // The value of an attribute pages inherit (/MediaBox, /CropBox,
    // /Resources, /Rotate): the page's own, else its nearest ancestor's.
    QPDFObjectHandle inherited(const std::string& key) const
    {
        return QPDFPageObjectHelper(object).getAttribute(key, false);
    }

    Rect mediaBox() const
    {
        if (auto box = rectOf(inherited("/MediaBox")))
            return *box;
        return {0, 0, 612, 792};  // what readers assume for a page without one
    }

    std::optional<Rect> cropBox() const { return rectOf(inherited("/CropBox")); }

    int storedRotation() const
    {
        auto rotate = inherited("/Rotate");
        int value = 0;
        if (rotate.getValueAsInt(value))
            return value;
        return 0;
    }

    int index() const
    {
        if (!document->qpdf)
            return -1;
        if (!document->walked && foundAt >= 0)
            return foundAt;
        try {
            QPDFObjectHandle handle = object;
            return document->qpdf->findPage(handle);
        } catch (const std::exception&) {
        }
        // qpdf's index of a damaged page tree (a page that is its own parent,
        // say) can miss a page its page list holds: the list is the truth.
        try {
            const auto& all = document->pages();
            for (std::size_t i = 0; i < all.size(); ++i)
                if (all[i].isSameObjectAs(object))
                    return static_cast<int>(i);
        } catch (const std::exception&) {
        }
        return -1;
    }
};

}  // namespace quillo::pdfdoc
