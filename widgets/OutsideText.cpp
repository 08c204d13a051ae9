#include "widgets/OutsideText.h"

#include <QEvent>
#include <QLabel>
#include <QVariant>

#include <algorithm>

namespace {

const char* const kWholeText = "outsideText";
const char* const kShownText = "outsideTextShown";

void showElided(QLabel* label)
{
    const QString shown =
        label->fontMetrics().elidedText(outsideTextOf(label), Qt::ElideRight, std::max(0, label->width()));
    label->setProperty(kShownText, shown);
    label->setText(shown);
}

// Elides the label's text again whenever its width changes, as long as
// nobody has given the label another text since.
class Elider : public QObject {
public:
    explicit Elider(QLabel* label) : QObject(label) { label->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) {
            auto* label = static_cast<QLabel*>(watched);
            if (label->text() == label->property(kShownText).toString()) showElided(label);
        }
        return false;
    }
};

// One line: line breaks and tabs of a description would otherwise make the
// label as many lines high.
QString oneLine(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
    return text;
}

} // namespace

void showOutsideText(QLabel* label, const QString& text)
{
    if (!label) return;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    label->setSizePolicy(policy);
    label->setMinimumWidth(0);
    const QString line = oneLine(text);
    label->setProperty(kWholeText, line);
    if (!label->findChild<Elider*>(QString(), Qt::FindDirectChildrenOnly)) new Elider(label);
    showElided(label);
    // A tool tip is shown as markup whenever it looks like markup; escaped
    // inside an explicit rich text it reads as the characters it is.
    label->setToolTip(line.isEmpty() ? QString() : QStringLiteral("<qt>") + line.toHtmlEscaped() + QStringLiteral("</qt>"));
}

QString outsideTextOf(const QLabel* label)
{
    return label ? label->property(kWholeText).toString() : QString();
}
