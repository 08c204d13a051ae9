#include "dialogs/ISaveDialog.h"

#include "dialogs/FileDialogs.h"
#include "core/PathUtils.h"
#include "ui_SaveBoxDialog.h"
#include "widgets/TFileDialog.h"
#include "widgets/PlainMessageBox.h"

#include <QFileDialog>
#include <QTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>

namespace {

// The replace question is formatted into a buffer of this many wide
// characters, its terminating zero included.
constexpr int kQuestionCapacity = 1024;

// The extension a type entry stands for: after its first "*", up to the
// first blank, without ")". Empty when the entry has no pattern.
QString typeExtension(const QString& type)
{
    const int star = type.indexOf(QLatin1Char('*'));
    if (star < 0)
        return QString();
    QString extension = type.mid(star + 1);
    const int blank = extension.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        extension.truncate(blank);
    extension.remove(QLatin1Char(')'));
    return extension;
}

// Every extension a type entry stands for (".jpg", ".jpeg", ...), lower case.
QStringList typeExtensions(const QString& type)
{
    QStringList extensions;
    const int open = type.indexOf(QLatin1Char('('));
    const QString patterns = open < 0 ? type : type.mid(open + 1);
    for (QString word : patterns.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts)) {
        word.remove(QLatin1Char(')'));
        if (word.startsWith(QLatin1String("*.")) && word.size() > 2) extensions << word.mid(1).toLower();
    }
    return extensions;
}

// The extension of the path's file name with its dot, lower case; empty
// when it has none.
QString dottedExtension(const QString& path)
{
    const std::wstring extension = kvl::getFileExtension(kvl::fromQString(path));
    return extension.empty() ? QString() : (QLatin1Char('.') + kvl::toQString(extension)).toLower();
}

// The path without the extension of its file name (and the dot before it).
QString withoutExtension(const QString& path)
{
    const std::wstring extension = kvl::getFileExtension(kvl::fromQString(path));
    if (extension.empty())
        return path;
    return path.left(path.size() - int(extension.size()) - 1);
}

// Does the saver module of this id offer an options dialog (command 1)?
bool moduleHasOptions(int id)
{
    if (id < 0 || !Formats)
        return false;
    kvl::FormatEntryProc entry = Formats->entryOf(id);
    if (!entry)
        return false;
    kvl::_FormatRecord block;
    ImageFormats::defaultBlock(block);
    uint64_t slot = 0;
    entry(kvl::fcHasOptions, &block, &slot);
    return slot != 0;
}

} // namespace

void (*ISaveDialog::scaleForDisplay)(QWidget*, bool) = nullptr;

ISaveDialog::ISaveDialog(bool layerExport)
    : layerExport(layerExport), title(tr("Als Bild speichern unter...")), parent(PanoMain)
{
}

ISaveDialog::~ISaveDialog() = default;

std::wstring ISaveDialog::GetFileName() const
{
    if (fileName.isEmpty())
        return std::wstring();
    return kvl::fromQString(QDir::toNativeSeparators(fileName));
}

int ISaveDialog::GetFilterIndex() const
{
    return filterList.indexOf(selectedType) + 1;
}

void ISaveDialog::SetFilterIndex(int n)
{
    if (n < 1)
        n = 1;
    if (n <= filterList.size())
        selectedType = filterList[n - 1];
}

void ISaveDialog::SetFilter(const std::wstring& text) { filterList = kvl::filterNames(text); }

std::wstring ISaveDialog::GetFilter() const { return kvl::filterText(filterList); }

int ISaveDialog::formatId() const
{
    if (layerExport)
        return layerFormatId;
    if (!Formats)
        return -1;
    return Formats->saveIndexToID(Formats->saveWidth, Formats->saveHeight, Formats->saveBytesPerPixel,
                                  GetFilterIndex());
}

bool ISaveDialog::Execute()
{
    overwriteConfirmed = false;
    ui_ = std::make_unique<Ui::SaveBoxDialog>();
    form_ = new QDialog(parent);
    ui_->setupUi(form_);
    if (scaleForDisplay)
        scaleForDisplay(form_, false);
    form_->setWindowTitle(title);
    ui_->filenameEdit->installEventFilter(this);
    ui_->typeBox->addItems(filterList);
    connect(ui_->buttonBox, &QDialogButtonBox::clicked, this, &ISaveDialog::onButtonBox_clicked);
    connect(ui_->saveFileButton, &QPushButton::clicked, this, &ISaveDialog::onSaveFileButton_clicked);
    connect(ui_->optionsButton, &QPushButton::clicked, this, &ISaveDialog::onOptions_clicked);
    connect(ui_->typeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ISaveDialog::onTypeBox_currentIndexChanged);

    if (!fileName.contains(QLatin1Char('/'))) {
        currentPath = folder;
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            currentPath += QLatin1Char('/');
        currentPath += fileName;
    } else {
        currentPath = fileName;
    }
    ui_->filenameEdit->setText(currentPath);

    ui_->typeBox->setCurrentIndex(GetFilterIndex() - 1);
    onTypeBox_currentIndexChanged(ui_->typeBox->currentIndex());

    const int result = form_->exec();
    ui_->filenameEdit->removeEventFilter(this);
    delete form_;
    form_ = nullptr;
    ui_.reset();
    if (result != QDialog::Accepted)
        return false;
    fileName = currentPath;
    return true;
}

void ISaveDialog::onTypeBox_currentIndexChanged(int)
{
    if (!ui_)
        return;
    selectedType = ui_->typeBox->currentText();
    const QString previous = currentPath;
    // An entry without a pattern has no extension to give: the name stays,
    // as does an extension the type stands for.
    const QString extension = typeExtension(selectedType);
    if (!extension.isEmpty() && !typeExtensions(selectedType).contains(dottedExtension(currentPath)))
        currentPath = withoutExtension(currentPath) + extension;
    if (currentPath != previous)
        overwriteConfirmed = false;
    ui_->filenameEdit->setText(currentPath);
    ui_->optionsButton->setEnabled(moduleHasOptions(formatId()));
}

void ISaveDialog::onOptions_clicked()
{
    if (Formats)
        Formats->ShowOptions(formatId(), form_);
}

void ISaveDialog::onSaveFileButton_clicked()
{
    if (!ui_ || !NativeExecute(form_))
        return;
    ui_->filenameEdit->setText(currentPath);
    matchTypeToName();
}

void ISaveDialog::matchTypeToName()
{
    // The file is written in the type its name says: a typed extension that
    // a type stands for selects that type (the type chosen in the panel when
    // it stands for it too); a name without such an extension takes the
    // chosen type's.
    const QString extension = dottedExtension(currentPath);
    if (!extension.isEmpty() && !typeExtensions(selectedType).contains(extension)) {
        for (const QString& type : filterList)
            if (typeExtensions(type).contains(extension)) {
                selectedType = type;
                break;
            }
    }
    const QString previous = currentPath;
    ui_->typeBox->setCurrentIndex(GetFilterIndex() - 1);
    onTypeBox_currentIndexChanged(ui_->typeBox->currentIndex());
    if (currentPath != previous)
        overwriteConfirmed = false;
}

void ISaveDialog::onButtonBox_clicked(QAbstractButton* button)
{
    if (!ui_ || ui_->buttonBox->standardButton(button) != QDialogButtonBox::Save)
        return;
    if (!overwriteConfirmed && QFileInfo::exists(currentPath)) {
        QString question = tr("%ls besteht bereits.\nMöchten Sie sie ersetzen?");
        question.replace(QStringLiteral("%ls"), currentPath);
        question.truncate(kQuestionCapacity - 1);
        if (PlainMessageBox::warning(form_, tr("Hinweis"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) != QMessageBox::Yes)
            return;
    }
    fileName = currentPath;
    form_->accept();
}

bool ISaveDialog::NativeExecute(QWidget* panelParent)
{
    const QString filter = filterList.join(QStringLiteral(";;"));
    const QString startName = withoutExtension(currentPath);
    QFileDialog panel(panelParent, title, startName, filter);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setOption(QFileDialog::DontUseNativeDialog, false);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    if (!selectedType.isEmpty())
        panel.selectNameFilter(selectedType);
    panel.selectFile(startName);
    // The toolkit's own dialog builds its detail view once it runs.
    QTimer::singleShot(0, &panel, [&panel] { TFileDialog::fitDetailColumns(&panel); });
    if (panel.exec() != QDialog::Accepted)
        return false;
    selectedType = panel.selectedNameFilter();
    const QStringList files = panel.selectedFiles();
    const QString chosen = files.isEmpty() ? QString() : files.first();
    if (chosen.isEmpty())
        return false;
    overwriteConfirmed = true;
    currentPath = chosen;
    return true;
}

bool ISaveDialog::eventFilter(QObject* object, QEvent* event)
{
    if (ui_ && object == ui_->filenameEdit && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        onSaveFileButton_clicked();
    return false;
}
