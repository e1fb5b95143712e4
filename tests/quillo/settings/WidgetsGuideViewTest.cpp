/*
 * Checks which picture the widgets guide shows for a locale, first by asking the lookup directly
 * over small files in a test home, then by rendering the whole guide. In the rendering test the
 * locale is set before the harness is built, figures() copies what it needs out of the live items,
 * and the copies are compared with the expected names and sizes once the frame is done.
 */
#include "quillo/settings/GuidePictures.h"

#include "platform/foundation/Files.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/support/TestHome.h"

#include <QQuickItem>
#include <gtest/gtest.h>

#include <algorithm>

namespace quillo::settings {
namespace {

using design::test::itemsBelow;

// The locale for the length of a test, then the one before.
class LocaleScope {
public:
    // Both members are read before the variable changes, since initialisers run ahead of the body.
    // m_had is kept apart from the value because an unset variable and an empty one both come back
    // from qgetenv as an empty array. The environment belongs to the whole process, so scopes must
    // not overlap across threads.
    explicit LocaleScope(const char* locale) : m_had(qEnvironmentVariableIsSet("LC_ALL")), m_before(qgetenv("LC_ALL"))
    {
        qputenv("LC_ALL", locale);
    }
    ~LocaleScope()
    {
        if (m_had)
            qputenv("LC_ALL", m_before);
        else
            qunsetenv("LC_ALL");
    }

private:
    bool m_had;
    QByteArray m_before;
};

class GuidePicturesTest : public quillo::test::HomeTest { };

TEST_F(GuidePicturesTest, ArabicTakesTheRightToLeftPictureWhereOneExists)
{
    const QString folder = QString::fromStdString(home().string());
    // The content is a dummy, not an image: the results below depend on which names exist.
    for (const char* file : {"both.png", "both-ar.png", "plain.png", "only-ar.png"})
        foundation::files::writeFileAtomically(home() / file, "png", foundation::files::FileProtection::none);
    struct Case {
        const char* name;
        const char* picture;
        const char* locale;
        const char* expected;  // file name, or "" for none
    };
    // The language is compared whole, so "arn_CL" is not Arabic. The twin is looked up in its own
    // right: Arabic finds only-ar.png without a plain picture beside it, while German, which needs
    // only.png, gets nothing. An empty result, not an error, stands for no picture.
    const Case cases[] = {
        {"Arabic with a twin", "both", "ar_EG", "both-ar.png"},
        {"Arabic, language alone", "both", "ar", "both-ar.png"},
        {"Arabic without a twin", "plain", "ar_SA", "plain.png"},
        {"English with a twin", "both", "en_GB", "both.png"},
        {"a language that only starts with ar", "both", "arn_CL", "both.png"},
        {"a twin but no plain picture, not Arabic", "only", "de_DE", ""},
        {"a twin but no plain picture, Arabic", "only", "ar_EG", "only-ar.png"},
        {"no picture at all", "missing", "ar_EG", ""},
        {"no name", "", "ar_EG", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString found = GuidePictures::resolvedFile(folder, QString::fromUtf8(c.picture), c.locale);
        EXPECT_EQ(found.toStdString(),
                  *c.expected ? (folder + QLatin1Char('/') + QString::fromUtf8(c.expected)).toStdString() : "");
    }
}

// A copy of one item's geometry and picture state, in plain values because the checks run after
// the render call has returned and must not reach back into its items.
struct Figure {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double room = 0;   // the width of the column it lies in
    double inset = 0;  // from that column's left edge
    bool visible = false;
    QString source;
    // The picture's own status number; 1 is Image.Ready in Qt Quick.
    int status = 0;
    QSize pictureSize;
};

// The guide's figures named `name`, in reading order.
std::vector<Figure> figures(QQuickItem& root, const QString& name)
{
    std::vector<Figure> found;
    for (QQuickItem* item : itemsBelow(root)) {
        if (item->objectName() != name)
            continue;
        Figure figure;
        const QPointF at = item->mapToScene(QPointF(0, 0));
        figure.x = at.x();
        figure.y = at.y();
        figure.width = item->width();
        figure.height = item->height();
        figure.room = item->parentItem()->width();
        // Both corners are taken in scene coordinates, so their difference is the distance inside
        // the column.
        figure.inset = at.x() - item->parentItem()->mapToScene(QPointF(0, 0)).x();
        figure.visible = item->isVisible();
        for (QQuickItem* child : itemsBelow(*item)) {
            if (child->objectName() == QLatin1String("guidePicture")) {
                figure.source = child->property("source").toUrl().toString();
                figure.status = child->property("status").toInt();
                figure.pictureSize = QSize(child->implicitWidth(), child->implicitHeight());
            }
        }
        found.push_back(figure);
    }
    // Tree order need not be the order on screen, and the tests index by position. Sorting by y,
    // then x, puts a figure at x 200, y 10 ahead of one at x 0, y 50.
    std::sort(found.begin(), found.end(),
              [](const Figure& a, const Figure& b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); });
    return found;
}

// A picture keeps its proportions, is never drawn wider than it was made nor
// wider than its card, and starts at the card's leading edge.
void expectDrawnAtItsOwnSize(const Figure& figure)
{
    // Guards the division below; in a helper it ends only this call, not the test.
    ASSERT_GT(figure.pictureSize.width(), 0);
    // In a card 361 wide, a picture 200 wide stays at 200 and one 800 by 400 is drawn 361 wide,
    // which makes its height 361 × 400 / 800 = 180.5.
    EXPECT_NEAR(figure.width, std::min<double>(figure.room, figure.pictureSize.width()), 0.5);
    EXPECT_NEAR(figure.height, figure.width * figure.pictureSize.height() / figure.pictureSize.width(), 0.5)
        << "in proportion";
    EXPECT_NEAR(figure.inset, 0, 0.5);
}

// The guide drawn in a locale: its steps show the board's pictures where a
// step has one (none under Lock Screen), the catalogue one per widget, each
// loaded from the module at no more than its own size and in proportion (the
// scan control's pictures are narrower than a step card, the board's wider);
// Arabic takes the "-ar" ones.
TEST(WidgetsGuideViewTest, StepsAndCatalogueShowTheBoardsPicturesForTheLocale)
{
    struct Case {
        const char* name;
        const char* locale;
        const char* suffix;
    };
    const Case cases[] = {{"English", "en_GB.UTF-8", ".png"}, {"Arabic", "ar_EG.UTF-8", "-ar.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocaleScope locale(c.locale);
        design::test::QmlHarness harness;
        std::vector<Figure> steps, previews;
        const QImage frame = harness.render(QStringLiteral("import Quillo.Settings\nWidgetsGuideSheet {}\n"), 393, 4000,
                                            QStringLiteral("light"), [&](QQuickItem& root) {
                                                steps = figures(root, QStringLiteral("stepFigure"));
                                                previews = figures(root, QStringLiteral("previewFigure"));
                                                return true;
                                            });
        ASSERT_FALSE(frame.isNull());
        // QML reports a failed binding or a picture it cannot open as a warning and can still draw
        // a frame, so a valid image alone proves little.
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();

        // Home Screen 1 to 5, Control Centre 1 to 3, Lock Screen 1 to 3.
        const char* stepPictures[] = {"guide-home-1", "", "", "", "guide-home-5", "guide-cc-1", "", "guide-cc-3",
                                      "", "", ""};
        // Stops on a mismatch, because the loop and the fixed indexes 5 and 0 below rely on the
        // count.
        ASSERT_EQ(steps.size(), std::size(stepPictures));
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const std::string picture = stepPictures[i];
            // A step without a picture still has its figure item, hidden, which keeps the
            // positions in line with the table.
            EXPECT_EQ(steps[i].visible, !picture.empty());
            if (picture.empty()) {
                EXPECT_TRUE(steps[i].source.isEmpty());
                continue;
            }
            EXPECT_EQ(steps[i].source.toStdString(),
                      "qrc:/qt/qml/Quillo/Settings/guide/" + picture + c.suffix);
            EXPECT_EQ(steps[i].status, 1) << "loaded";
            expectDrawnAtItsOwnSize(steps[i]);
        }
        // Step 5 is guide-cc-1 and step 0 is guide-home-1. Together they make sure both outcomes
        // of the size rule occur: a picture narrower than its card and one that fills it.
        EXPECT_LT(steps[5].width, steps[5].room) << "the scan control keeps its size";
        EXPECT_EQ(steps[0].width, steps[0].room) << "the board fits the card";
        const char* previewPictures[] = {"widget-quick-small", "widget-quick-medium", "widget-recents-medium",
                                         "widget-recents-large"};
        ASSERT_EQ(previews.size(), std::size(previewPictures));
        for (std::size_t i = 0; i < previews.size(); ++i) {
            SCOPED_TRACE(previewPictures[i]);
            EXPECT_TRUE(previews[i].visible);
            EXPECT_EQ(previews[i].status, 1) << "loaded";
            EXPECT_EQ(previews[i].source.toStdString(),
                      std::string("qrc:/qt/qml/Quillo/Settings/guide/") + previewPictures[i] + c.suffix);
            expectDrawnAtItsOwnSize(previews[i]);
        }
    }
}

}  // namespace
}  // namespace quillo::settings
