// The prompt on message boxes, file dialogs and the desktop's handlers.
#include "platform/widgets/QtPrompt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QUrl>

QtPrompt::QtPrompt(QWidget* fallbackParent) : fallback(fallbackParent) {}

QWidget* QtPrompt::parentWidget() const
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return fallback;
}

int QtPrompt::titleWidth(const QString& title)
{
    // The window manager draws the title in its own font, commonly bold and a little larger than
    // the application's, beside its buttons: leave room for both.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    return QFontMetrics(font).horizontalAdvance(title) + 160;
}

void QtPrompt::fitTitle(QMessageBox& box)
{
    // A message box sizes itself to its text; a short text would cut the title.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(titleWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

void QtPrompt::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parentWidget());
    fitTitle(box);
    box.exec();
}

void QtPrompt::showError(const QString& text, const QString& detail)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    parentWidget());
    box.setInformativeText(detail);
    fitTitle(box);
    box.exec();
}

Prompt::SaveChoice QtPrompt::askSaveChanges(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parentWidget());
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    fitTitle(box);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

bool QtPrompt::askYesNo(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parentWidget());
    box.setDefaultButton(QMessageBox::Yes);
    fitTitle(box);
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompt::askYesNo(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, parentWidget());
    box.setDefaultButton(QMessageBox::Yes);
    fitTitle(box);
    return box.exec() == QMessageBox::Yes;
}

namespace {

// The extension of a file type's first pattern ("csv" of "CSV  (*.csv)"); empty for "*" or none.
QString filterSuffix(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const QString patterns = open < 0 ? filter : filter.mid(open + 1).chopped(filter.endsWith(QLatin1Char(')')) ? 1 : 0);
    const QString first = patterns.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (!first.startsWith(QStringLiteral("*.")))
        return QString();
    const QString suffix = first.mid(2);
    return suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')) ? QString() : suffix;
}

QString plainSuffix(QString suffix)
{
    // "*.csv" and ".csv" both name the suffix "csv".
    while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    return suffix;
}

} // namespace

void QtPrompt::startIn(QFileDialog& dialog, const QString& presetName) const
{
    // A preset that names its folder opens there; otherwise the survey's folder or the last one.
    if (!presetName.isEmpty() && QFileInfo(presetName).isAbsolute())
        return;
    if (!dialogFolder().isEmpty() && QFileInfo(dialogFolder()).isDir())
        dialog.setDirectory(dialogFolder());
}

QString QtPrompt::openFileName(const QString& title, const QStringList& filters)
{
    QFileDialog dialog(parentWidget(), title, QString(), filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    startIn(dialog, QString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    noteChosen(chosen, false);
    return chosen;
}

QString QtPrompt::saveFileName(const QString& title, const QStringList& filters, const QString& defaultSuffix,
                               const QString& presetName, bool confirmOverwrite)
{
    int firstType = 0;
    return saveFileName(title, filters, defaultSuffix, presetName, confirmOverwrite, firstType);
}

QString QtPrompt::saveFileName(const QString& title, const QStringList& filters, const QString& defaultSuffix,
                               const QString& presetName, bool confirmOverwrite, int& typeIndex)
{
    QFileDialog dialog(parentWidget(), title, QString(), filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    startIn(dialog, presetName);
    // The name typed takes the extension of the file type selected, so the two always agree.
    const QString fallback = plainSuffix(defaultSuffix);
    auto followFilter = [&dialog, fallback](const QString& filter) {
        const QString suffix = filterSuffix(filter);
        dialog.setDefaultSuffix(suffix.isEmpty() ? fallback : suffix);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    // The user's pick only (selecting a type from here does not count), by the dialog's own texts
    // of the types, which may differ in their blanks.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&typeIndex, &dialog](const QString& filter) {
        if (const qsizetype picked = dialog.nameFilters().indexOf(filter); picked >= 0)
            typeIndex = static_cast<int>(picked);
    });
    if (!confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (typeIndex > 0 && typeIndex < dialog.nameFilters().size())
        dialog.selectNameFilter(dialog.nameFilters().at(typeIndex));
    if (!presetName.isEmpty())
        dialog.selectFile(presetName);
    followFilter(dialog.selectedNameFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    noteChosen(chosen, false);
    return chosen;
}

QString QtPrompt::existingFolder(const QString& title)
{
    const QString chosen = QFileDialog::getExistingDirectory(parentWidget(), title, dialogFolder());
    noteChosen(chosen, true);
    return chosen;
}

bool QtPrompt::openWithShell(const QString& target)
{
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                                               : QUrl(target, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}
