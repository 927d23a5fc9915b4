// The settings dialog: the values the program otherwise finds only in its settings file.
#include "dialogs/SettingsFrm.h"

#include "platform/prompt/Prompt.h"
#include "platform/settings/Settings.h"
#include "platform/settings/SettingsStore.h"

#include "ui_SettingsFrm.h"

#include <QDir>
#include <QFormLayout>
#include <QPushButton>

#include <algorithm>

// setupUi has to run first, as the later steps use the widgets it creates. The fields are filled
// from the store once, here; a dialog shown again keeps its texts unless setValues is called.
TSettingsFrm::TSettingsFrm(QWidget* parent, Prompt& prompt) : QDialog(parent), ui(new Ui::TSettingsFrm), ask(prompt)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("SettingsFrm"));
    // Nothing the user types here is to be completed or kept by the input method.
    ui->mapServiceKeyEdit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    ui->fileLabel->setText(
        QStringLiteral("The settings are kept in %1.").arg(QDir::toNativeSeparators(settingsFileName())));
    alignGroupFields();
    setValues(SettingsValues::read(SettingsStore()));
    // Ok is wired through its own click rather than the box's accepted signal, so the dialog
    // closes only when OkButtonClick itself calls accept.
    connect(ui->buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->buttons, &QDialogButtonBox::helpRequested, this, &TSettingsFrm::helpRequested);
}

// Frees the structure of widget pointers; the widgets are children of the dialog and go with it.
// It is defined here because the header only forward-declares the Ui class.
TSettingsFrm::~TSettingsFrm()
{
    delete ui;
}

// Works in two passes, as the widest label is known only after every form has been measured: hints
// of 90 and 140 give both labels a minimum of 140. Rows without a label widget are skipped.
void TSettingsFrm::alignGroupFields()
{
    // Each group lays out its own labels: all of them as wide as the widest, the fields of every
    // group start at one x.
    const QList<QFormLayout*> forms = findChildren<QFormLayout*>();
    QList<QWidget*> labels;
    int widest = 0;
    for (QFormLayout* form : forms) {
        for (int row = 0; row < form->rowCount(); ++row) {
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget()) {
                labels.append(item->widget());
                widest = std::max(widest, item->widget()->sizeHint().width());
            }
        }
    }
    for (QWidget* label : labels)
        label->setMinimumWidth(widest);
}

// Spaces around a pasted value are trimmed here, so neither the check nor the store sees them. A
// new setting needs a line here, in setValues and in editOf.
SettingsValues TSettingsFrm::values() const
{
    SettingsValues v;
    v.mapServiceHost = ui->mapServiceHostEdit->text().trimmed();
    v.mapServiceKey = ui->mapServiceKeyEdit->text().trimmed();
    v.homePage = ui->homePageEdit->text().trimmed();
    v.supportPage = ui->supportPageEdit->text().trimmed();
    v.updateManifest = ui->updateManifestEdit->text().trimmed();
    v.updatePublicKey = ui->updatePublicKeyEdit->text().trimmed();
    v.kmlIconBase = ui->kmlIconBaseEdit->text().trimmed();
    return v;
}

void TSettingsFrm::setValues(const SettingsValues& v)
{
    ui->mapServiceHostEdit->setText(v.mapServiceHost);
    ui->mapServiceKeyEdit->setText(v.mapServiceKey);
    ui->homePageEdit->setText(v.homePage);
    ui->supportPageEdit->setText(v.supportPage);
    ui->updateManifestEdit->setText(v.updateManifest);
    ui->updatePublicKeyEdit->setText(v.updatePublicKey);
    ui->kmlIconBaseEdit->setText(v.kmlIconBase);
}

// Maps the name reported by SettingsValues::problem to its field. The comparison is
// case-sensitive, and an unknown name gives null, which the caller tests.
QLineEdit* TSettingsFrm::editOf(const QString& name) const
{
    if (name == QLatin1String("mapServiceHost"))
        return ui->mapServiceHostEdit;
    if (name == QLatin1String("mapServiceKey"))
        return ui->mapServiceKeyEdit;
    if (name == QLatin1String("HomePageAddress"))
        return ui->homePageEdit;
    if (name == QLatin1String("SupportPageAddress"))
        return ui->supportPageEdit;
    if (name == QLatin1String("UpdateManifestUrl"))
        return ui->updateManifestEdit;
    if (name == QLatin1String("UpdatePublicKey"))
        return ui->updatePublicKeyEdit;
    if (name == QLatin1String("KmlIconBase"))
        return ui->kmlIconBaseEdit;
    return nullptr;
}

// Checks first and opens the store only when no problem is found, so a refused value leaves the
// settings as they were. Either failure returns false without accept, keeping the typed texts for
// another try.
bool TSettingsFrm::OkButtonClick()
{
    const SettingsValues edited = values();
    QString field;
    const QString problem = edited.problem(&field);
    if (!problem.isEmpty()) {
        ask.showMessage(problem);
        // Focus and selection come after the message, so the user can type over the refused value
        // at once.
        if (QLineEdit* edit = editOf(field)) {
            edit->setFocus();
            edit->selectAll();
        }
        return false;
    }
    SettingsStore store;
    edited.write(store);
    // Success is judged by the sync, not by the write before it, whose outcome is not looked at.
    if (!store.sync()) {
        ask.showMessage(
            QStringLiteral("The settings could not be written to %1. %2").arg(store.fileName(), store.errorReason()));
        return false;
    }
    // Reached only after a successful sync, when the values have been written.
    restrictSettingsFile();
    accept();
    return true;
}
