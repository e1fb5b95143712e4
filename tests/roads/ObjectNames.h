/*
 * Declares the names as typed constants that enter themselves in a list as they are built, so a
 * check can walk them through all() without a second table to keep up. A whole name converts to
 * its QString where a lookup wants one; a prefix is first called with a key or an index, which
 * gives a new string. The constants are `inline const`, so the program holds one object for each,
 * however many files include this. With plain `const`, each including file would make and list its
 * own. The lists fill during static initialization and are complete once main runs.
 */
#pragma once

// The objectNames the roads find the app's items by, in one place.
//
// Each name is one the QML sets (`objectName: "shutter"`), or the start of
// names it makes from a key or an index (`objectName: "page-" + cell.pageNumber`
// is `names::pageNumbered(2)` here). ObjectNamesTest holds every one of them
// against the QML the app carries in its resources, so a name renamed or
// dropped there fails at once, naming itself, rather than as a road that waits
// for an item that never shows. A road that needs a new name adds it here.

#include <QString>
#include <QStringView>

#include <concepts>
#include <string>
#include <vector>

namespace quillo::roads {

// Whose QML sets a name: the app's own, or Qt's file dialog.
enum class NameSetter { app, qtFileDialog };

// A name's text and whose QML sets it; declared once, below, and never copied.
class DeclaredName {
public:
    // The lists hold addresses, and a copy would not pass through the constructor that enters
    // them. Deleting the copy also rules out moving, here and in both derived classes.
    DeclaredName(const DeclaredName&) = delete;
    DeclaredName& operator=(const DeclaredName&) = delete;

    // Refers to the member itself, so the reference is good for as long as the constant lives.
    const QString& text() const { return m_text; }
    NameSetter setter() const { return m_setter; }
    // Implicit, so that `item(names::saveButton, &review)` needs no call to text(). On a prefix it
    // gives only the bare start: `names::card` becomes "card-", which is not yet the name of one
    // card.
    operator const QString&() const { return m_text; }

protected:
    // The characters are copied into the QString, so `text` need not outlive the call. Protected,
    // because only the derived classes know which list to join.
    DeclaredName(const char* text, NameSetter setter) : m_text(QString::fromUtf8(text)), m_setter(setter) {}
    // Not virtual, hence protected: nothing outside can delete a constant through a DeclaredName
    // pointer.
    ~DeclaredName() = default;

private:
    QString m_text;
    NameSetter m_setter;
};

// One objectName, as the QML sets it whole.
class ObjectName : public DeclaredName {
public:
    // Enters `this` in the list, and nothing takes it out again, so make these only as objects
    // that live as long as the program. Being explicit keeps a plain string from turning into a
    // temporary whose address would stay behind in the list.
    explicit ObjectName(const char* text, NameSetter setter = NameSetter::app);

    // Every name declared below, in no particular order.
    static const std::vector<const ObjectName*>& all();
};

// The fixed start of the names the QML makes from a key or an index;
// `prefix(key)` is the name of one, the prefix alone finds them all
// (Road::findPrefixed).
class ObjectNamePrefix : public DeclaredName {
public:
    // The same lifetime rule holds here; prefixes go into a list of their own and do not show up
    // in ObjectName::all().
    explicit ObjectNamePrefix(const char* text, NameSetter setter = NameSetter::app);

    // Appends to a copy, so the shared prefix stays as declared. A QString key, such as a file
    // name, comes this way too.
    QString operator()(QStringView key) const { return QString(text()).append(key); }
    // The key is read as UTF-8: `tab("files")` gives "tab-files".
    QString operator()(const char* key) const { return text() + QString::fromUtf8(key); }
    QString operator()(const std::string& key) const { return text() + QString::fromStdString(key); }
    // Written in decimal with no padding and no range check: `pageNumbered(3)` gives "page-3",
    // `recent(0)` gives "recent0". A literal 0 is an exact match here, so it is not taken for a
    // null `const char*`. A char counts as an integer as well: '1' would add "49", not "1".
    QString operator()(std::integral auto index) const { return text() + QString::number(index); }

    static const std::vector<const ObjectNamePrefix*>& all();
};

namespace names {

// ---- Set whole in the app's QML ----
inline const ObjectName actionButton{"actionButton"};
inline const ObjectName addOption{"addOption"};
inline const ObjectName alertConfirm{"alertConfirm"};
inline const ObjectName alertOK{"alertOK"};
inline const ObjectName answerMenu{"answerMenu"};
inline const ObjectName answerText{"answerText"};
inline const ObjectName applyButton{"applyButton"};
// Finding this item is not enough to know that the arrival screen is up: HandOffRoad also waits
// until its `item` property holds an object.
inline const ObjectName arrivalCover{"arrivalCover"};
inline const ObjectName arrivalPanel{"arrivalPanel"};
// Both the editor and the arrival panel have one, so the roads look for it inside the screen they
// mean to leave.
inline const ObjectName backButton{"backButton"};
inline const ObjectName busy{"busy"};
inline const ObjectName cancelButton{"cancelButton"};
inline const ObjectName captureStrip{"captureStrip"};
inline const ObjectName cardReviewCover{"cardReviewCover"};
inline const ObjectName cardSidesToggle{"cardSidesToggle"};
// Found in the flow cover and in the merge screen alike; pass the screen as the parent.
inline const ObjectName closeButton{"closeButton"};
inline const ObjectName codeSheet{"codeSheet"};
inline const ObjectName confirmationField{"confirmationField"};
inline const ObjectName connectedCard{"connectedCard"};
inline const ObjectName convertButton{"convertButton"};
inline const ObjectName convertingStep{"convertingStep"};
inline const ObjectName copyButton{"copyButton"};
inline const ObjectName createButton{"createButton"};
inline const ObjectName displayAddress{"displayAddress"};
inline const ObjectName documentMoreSheet{"documentMoreSheet"};
inline const ObjectName documentViewer{"documentViewer"};
inline const ObjectName doneButton{"doneButton"};
inline const ObjectName draftField{"draftField"};
inline const ObjectName editorLoader{"editorLoader"};
inline const ObjectName extractButton{"extractButton"};
inline const ObjectName fieldList{"fieldList"};
inline const ObjectName fieldsBar{"fieldsBar"};
inline const ObjectName fillingPhase{"fillingPhase"};
inline const ObjectName filterStrip{"filterStrip"};
inline const ObjectName finish{"finish"};
inline const ObjectName folderName{"folderName"};
inline const ObjectName folderUpButton{"folderUpButton"};
inline const ObjectName formsBar{"formsBar"};
inline const ObjectName hintBanner{"hintBanner"};
inline const ObjectName homeScreen{"homeScreen"};
inline const ObjectName inkCanvas{"inkCanvas"};
inline const ObjectName inspectorColours{"inspectorColours"};
inline const ObjectName inspectorDone{"inspectorDone"};
inline const ObjectName inspectorTitle{"inspectorTitle"};
inline const ObjectName itemBadge{"itemBadge"};
inline const ObjectName keepTranslation{"keepTranslation"};
inline const ObjectName labelField{"labelField"};
inline const ObjectName languages{"languages"};
inline const ObjectName layoutToggle{"layoutToggle"};
inline const ObjectName listToggle{"listToggle"};
inline const ObjectName liveLanguageSheet{"liveLanguageSheet"};
inline const ObjectName liveStatus{"liveStatus"};
inline const ObjectName liveTranslateLayer{"liveTranslateLayer"};
inline const ObjectName mainToolbar{"mainToolbar"};
inline const ObjectName markupBar{"markupBar"};
inline const ObjectName markupDone{"markupDone"};
inline const ObjectName megaScanControls{"megaScanControls"};
inline const ObjectName mergeButton{"mergeButton"};
inline const ObjectName mergeCountButton{"mergeCountButton"};
inline const ObjectName modeStrip{"modeStrip"};
inline const ObjectName morePages{"morePages"};
inline const ObjectName nameField{"nameField"};
inline const ObjectName networkSharePicker{"networkSharePicker"};
inline const ObjectName newOptionField{"newOptionField"};
inline const ObjectName numberingBar{"numberingBar"};
inline const ObjectName onboardingSkip{"onboardingSkip"};
inline const ObjectName openButton{"openButton"};
inline const ObjectName openDocumentButton{"openDocumentButton"};
inline const ObjectName pageCounter{"pageCounter"};
inline const ObjectName pagePicture{"pagePicture"};
inline const ObjectName pager{"pager"};
inline const ObjectName pagesPhase{"pagesPhase"};
inline const ObjectName pairingCode{"pairingCode"};
inline const ObjectName panHint{"panHint"};
inline const ObjectName paperSizeSheet{"paperSizeSheet"};
inline const ObjectName passwordField{"passwordField"};
inline const ObjectName photoLayer{"photoLayer"};
// HandOffRoad takes the picker as gone when its `active` property turns false, not when the item
// can no longer be found.
inline const ObjectName pickerPhase{"pickerPhase"};
inline const ObjectName pickerStep{"pickerStep"};
// Repeated in each library row or card, so ImportRoad searches within one row. The roads count a
// thumbnail as loaded once its `status` is 1.
inline const ObjectName picture{"picture"};
inline const ObjectName preview{"preview"};
inline const ObjectName previewCard{"previewCard"};
inline const ObjectName quadOverlay{"quadOverlay"};
inline const ObjectName readerPage{"readerPage"};
inline const ObjectName redoChip{"redoChip"};
inline const ObjectName renameButton{"renameButton"};
inline const ObjectName renderingBadge{"renderingBadge"};
inline const ObjectName resizeButton{"resizeButton"};
inline const ObjectName resultStep{"resultStep"};
inline const ObjectName reviewCover{"reviewCover"};
inline const ObjectName rotateButton{"rotateButton"};
// The route names carry a hyphen, which a C++ identifier cannot, so constant and text differ from
// here to `routeNetworkShare`.
inline const ObjectName routeCamera{"route-camera"};
inline const ObjectName routeEditor{"route-editor"};
// Compress and Split both open under this name, so finding it does not tell which tool is showing;
// look for something inside it, such as a level or a page.
inline const ObjectName routeFlow{"route-flow"};
inline const ObjectName routeImageReview{"route-imageReview"};
inline const ObjectName routeMerge{"route-merge"};
inline const ObjectName routeNetworkShare{"route-networkShare"};
inline const ObjectName saveButton{"saveButton"};
inline const ObjectName saveDialog{"saveDialog"};
inline const ObjectName savePill{"savePill"};
inline const ObjectName saveSheet{"saveSheet"};
inline const ObjectName scanTab{"scanTab"};
inline const ObjectName search{"search"};
inline const ObjectName shareAlert{"shareAlert"};
inline const ObjectName shareButton{"shareButton"};
inline const ObjectName shareEditor{"shareEditor"};
inline const ObjectName sharingSection{"sharingSection"};
inline const ObjectName sheetPanel{"sheetPanel"};
inline const ObjectName shutter{"shutter"};
inline const ObjectName signingCard{"signingCard"};
// The text has dots that an identifier cannot hold; the constant spells them away.
inline const ObjectName sliderHorizontal3{"slider.horizontal.3"};
inline const ObjectName sourceName{"sourceName"};
inline const ObjectName status{"status"};
inline const ObjectName statusText{"statusText"};
inline const ObjectName steps{"steps"};
inline const ObjectName stitched{"stitched"};
inline const ObjectName stitchStrips{"stitchStrips"};
inline const ObjectName strengthMeter{"strengthMeter"};
inline const ObjectName stripCount{"stripCount"};
inline const ObjectName tabBar{"tabBar"};
// The same text as `tab("scan")`, and a different name from `scanTab` above.
inline const ObjectName tabScan{"tab-scan"};
inline const ObjectName targetButton{"targetButton"};
inline const ObjectName textButton{"textButton"};
inline const ObjectName textSheet{"textSheet"};
// HandOffRoad reads the `text` property of this item to learn which document the editor shows; for
// report.pdf it is "report", without the extension.
inline const ObjectName titleName{"titleName"};
inline const ObjectName toolPanelCover{"toolPanelCover"};
inline const ObjectName undoChip{"undoChip"};
inline const ObjectName undoStrip{"undoStrip"};
inline const ObjectName useButton{"useButton"};
inline const ObjectName viewerBack{"viewerBack"};
inline const ObjectName viewerEdit{"viewerEdit"};
inline const ObjectName viewerMore{"viewerMore"};
inline const ObjectName viewerTitle{"viewerTitle"};
inline const ObjectName viewerUnreadable{"viewerUnreadable"};
inline const ObjectName watermarkBar{"watermarkBar"};
inline const ObjectName workingOverlay{"workingOverlay"};

// ---- Made by the app's QML from a key or an index ----
inline const ObjectNamePrefix appearance{"appearance-"};
inline const ObjectNamePrefix available{"available"};
// Keyed by the document's file name: `card("Payslip.pdf")` is "card-Payslip.pdf". The library
// shows either cards or rows, so the roads try `row` with the same key as well.
inline const ObjectNamePrefix card{"card-"};
inline const ObjectNamePrefix choice{"choice-"};
inline const ObjectNamePrefix corner{"corner"};
inline const ObjectNamePrefix documentTile{"documentTile-"};
inline const ObjectNamePrefix field{"field-"};
inline const ObjectNamePrefix jobCard{"jobCard-"};
inline const ObjectNamePrefix level{"level-"};
inline const ObjectNamePrefix menuOption{"menuOption"};
inline const ObjectNamePrefix mode{"mode-"};
// With no hyphen, this is also the start of "page-", "pageCanvas-" and whole names such as
// "pageCounter" and "pager", so a search by the bare prefix can match far more than its own items.
inline const ObjectNamePrefix pageAt{"page"};
// Counted from 0: the canvas of a one-page document is `pageCanvas(0)`.
inline const ObjectNamePrefix pageCanvas{"pageCanvas-"};
// The constant and its text differ: `pageItem(2)` gives "item-2".
inline const ObjectNamePrefix pageItem{"item-"};
// Counted from 1, unlike `pageCanvas`: the last page of a three-page document is
// `pageNumbered(3)`.
inline const ObjectNamePrefix pageNumbered{"page-"};
inline const ObjectNamePrefix paper{"paper-"};
inline const ObjectNamePrefix railOption{"railOption"};
inline const ObjectNamePrefix recent{"recent"};
inline const ObjectNamePrefix row{"row-"};
// Differs from `row` by the hyphen alone: `rowAt(1)` is "row1", `row(1)` is "row-1". The bare text
// also begins each name made by `row`.
inline const ObjectNamePrefix rowAt{"row"};
inline const ObjectNamePrefix ruling{"ruling-"};
inline const ObjectNamePrefix saveEntry{"saveEntry-"};
inline const ObjectNamePrefix saveOption{"saveOption"};
inline const ObjectNamePrefix segment{"segment-"};
inline const ObjectNamePrefix swatch{"swatch"};
inline const ObjectNamePrefix tab{"tab-"};
inline const ObjectNamePrefix tile{"tile-"};
// Stands to `tile` as `rowAt` does to `row`: its bare text begins the hyphenated names too.
inline const ObjectNamePrefix tileAt{"tile"};
inline const ObjectNamePrefix tool{"tool-"};
inline const ObjectNamePrefix translatedPage{"translatedPage-"};
inline const ObjectNamePrefix value{"value"};
inline const ObjectNamePrefix verb{"verb-"};
inline const ObjectNamePrefix widget{"widget-"};

// ---- Qt's own file dialog (QtQuick.Dialogs) ----
inline const ObjectName fileDialogListView{"fileDialogListView", NameSetter::qtFileDialog};
// The setter has to be given for the dialog's names; left out, it defaults to `app` and would
// claim that the app's own QML sets them.
inline const ObjectName fileNameTextField{"fileNameTextField", NameSetter::qtFileDialog};
inline const ObjectNamePrefix fileDialogDelegate{"fileDialogDelegate", NameSetter::qtFileDialog};

}  // namespace names
}  // namespace quillo::roads
