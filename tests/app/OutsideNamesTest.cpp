// Boxes that name a photo, a project or a file: the name is shown as it is
// spelt. A project named "<h1>x</h1>.dud" or a photo named after an <img>
// tag must not draw a headline or load a local picture into the box.
#include "AppFixture.h"

#include "app/HostTable.h"
#include "app/ZentrelQT.h"
#include "singlerow/EngineStart.h"
#include "widgets/NotificationBox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>

#include <functional>

using kvl::panoInterface;

namespace {

class OutsideNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<ZentrelQT>();
        main->show();
        kvl::tPanoInterface table = zentrel::applicationHostTable();
        kvl::startEngine(&table);
    }
    void TearDown() override
    {
        main.reset();
        kvl::startEngine(nullptr);
    }

    apptest::Folders folders;
    std::unique_ptr<ZentrelQT> main;
};

struct Shown {
    bool box = false;
    Qt::TextFormat boxFormat = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString labelText;
};

// Opens the box with `open`, notes how its text label shows the text, and
// closes it with its first button.
Shown shownBy(const std::function<void()>& open)
{
    Shown seen;
    dialogtest::ModalDriver read([&seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen.box = true;
        seen.boxFormat = box->textFormat();
        // The toolkit's box draws its text with this label.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        seen.labelFormat = label->textFormat();
        seen.labelText = label->text();
        ASSERT_FALSE(box->buttons().isEmpty());
        box->buttons().first()->click();
    });
    open();
    return seen;
}

} // namespace

TEST_F(OutsideNames, BoxesShowANameThatLooksLikeMarkupAsItIsSpelt)
{
    const QString names[] = {QStringLiteral("<h1>x</h1>.dud"), QStringLiteral("<img src=/etc/zentrel-test.png>.jpg"),
                             QStringLiteral("<b>Berge</b> & <i>Täler</i>")};
    struct Case {
        const char* what;
        std::function<void(const QString&)> open;
    };
    QWidget* parent = main.get();
    const Case cases[] = {
        // A photo that could not be read, as the engine's loader names it.
        {"engine error",
         [](const QString& name) {
             const std::wstring text = (name + QStringLiteral(" konnte nicht geladen werden.")).toStdWString();
             panoInterface.messageBoxError(text.c_str(), L"Fehler");
         }},
        {"engine notice",
         [](const QString& name) {
             const std::wstring text = (QStringLiteral("Doppelt angegeben: ") + name).toStdWString();
             panoInterface.messageBoxError(text.c_str(), L"Hinweis");
         }},
        {"engine question",
         [](const QString& name) {
             const std::wstring text = (name + QStringLiteral(" ersetzen?")).toStdWString();
             panoInterface.messageBoxQuestion(text.c_str(), L"Frage");
         }},
        {"notice with its check box",
         [parent](const QString& name) {
             NotificationBox::show(parent, QStringLiteral("Hinweis"), name + QStringLiteral(" wurde importiert."));
         }},
    };
    for (const Case& c : cases)
        for (const QString& name : names) {
            const Shown seen = shownBy([&] { c.open(name); });
            ASSERT_TRUE(seen.box) << c.what;
            EXPECT_EQ(seen.boxFormat, Qt::PlainText) << c.what << " " << name.toStdString();
            EXPECT_EQ(seen.labelFormat, Qt::PlainText) << c.what << " " << name.toStdString();
            EXPECT_TRUE(seen.labelText.contains(name)) << c.what << ": " << seen.labelText.toStdString();
        }
}
