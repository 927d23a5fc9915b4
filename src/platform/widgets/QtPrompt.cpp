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

QString QtPrompt::openFileName(const QString& title, const QStringList& filters)
{
    return QFileDialog::getOpenFileName(parentWidget(), title, QString(), filters.join(QStringLiteral(";;")));
}

QString QtPrompt::saveFileName(const QString& title, const QStringList& filters, const QString& defaultSuffix,
                               const QString& presetName, bool confirmOverwrite)
{
    QFileDialog dialog(parentWidget(), title, QString(), filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString suffix = defaultSuffix;
    // "*.csv" and ".csv" both name the suffix "csv".
    while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    if (!confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!presetName.isEmpty())
        dialog.selectFile(presetName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtPrompt::existingFolder(const QString& title)
{
    return QFileDialog::getExistingDirectory(parentWidget(), title);
}

bool QtPrompt::openWithShell(const QString& target)
{
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                                               : QUrl(target, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}
