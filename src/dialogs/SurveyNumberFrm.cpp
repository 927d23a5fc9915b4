// The survey-number dialog of one receiver or current dipole.
#include "dialogs/SurveyNumberFrm.h"

#include "platform/text/UserNumberText.h"
#include "model/ElectrodeHolder.h"
#include "platform/text/NumberText.h"
#include "platform/prompt/Prompt.h"
#include "platform/widgets/AppStyle.h"
#include "platform/widgets/QtPrompt.h"

#include "ui_SurveyNumberFrm.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>

#include <climits>

namespace {

bool askWithInputDialog(QWidget* parent, QString& text)
{
    QInputDialog box(parent);
    box.setWindowTitle(QStringLiteral("Add survey number"));
    box.setLabelText(QStringLiteral("Survey number"));
    box.setTextValue(text);
    // The box sizes itself to its field and its label, which would cut the title the window manager
    // shows beside the program's name: the label is made as wide as that title.
    const QString program = QApplication::applicationDisplayName();
    const QString title = program.isEmpty() ? box.windowTitle() : box.windowTitle() + QStringLiteral(" \u2014 ") + program;
    if (auto* label = box.findChild<QLabel*>())
        label->setMinimumWidth(QtPrompt::titleWidth(title));
    if (box.exec() != QDialog::Accepted)
        return false;
    text = box.textValue();
    return true;
}

} // namespace

TSurveyNumberFrm::TSurveyNumberFrm(QWidget* owner, const ElectrodeHolder* holder)
    : QDialog(owner), ui(new Ui::TSurveyNumberFrm)
{
    ensureAppResources();
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    QFont dialogFont(QStringLiteral("Tahoma"));
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    askNumber = [this](QString& text) { return askWithInputDialog(this, text); };

    if (holder) {
        surveyNumbers = holder->getSurveyNumbers();
        ui->Panel2->setText(QStringLiteral("Survey number ") + holder->getTypeName() + QStringLiteral(" ") +
                            intToText(holder->getId()));
    }
    refreshList();

    connect(ui->AddButton, &QPushButton::clicked, this, [this] { AddButtonClick(); });
    connect(ui->RemoveButton, &QPushButton::clicked, this, [this] { RemoveButtonClick(); });
    connect(ui->OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

TSurveyNumberFrm::~TSurveyNumberFrm()
{
    delete ui;
}

void TSurveyNumberFrm::refreshList()
{
    ui->ListBox1->clear();
    for (int n : surveyNumbers)
        ui->ListBox1->addItem(intToText(n));
}

void TSurveyNumberFrm::AddButtonClick()
{
    // A holder with more numbers could not be saved: the reader would refuse the file.
    if (surveyNumbers.size() >= maxSurveyNumbers) {
        prompt().showMessage(QStringLiteral("A receiver or dipole carries at most %1 survey numbers.").arg(maxSurveyNumbers));
        return;
    }
    QString text = QStringLiteral("0");
    if (askNumber && askNumber(text)) {
        // Only whole numbers of 32 bits count; anything else is refused with the reason.
        long long value = 0;
        if (userTextToInteger(text, value) && value >= INT_MIN && value <= INT_MAX)
            surveyNumbers.insert(static_cast<int>(value));
        else
            prompt().showMessage(QStringLiteral("\"%1\" is no survey number: a survey number is a whole number from %2 "
                                                "to %3.")
                                     .arg(text.trimmed())
                                     .arg(INT_MIN)
                                     .arg(INT_MAX));
    }
    refreshList();
}

void TSurveyNumberFrm::RemoveButtonClick()
{
    QListWidget* list = ui->ListBox1;
    for (int i = 0; i < list->count(); ++i) {
        if (!list->item(i)->isSelected())
            continue;
        long long value = 0;
        if (userTextToInteger(list->item(i)->text(), value))
            surveyNumbers.erase(static_cast<int>(value));
        break;
    }
    qDeleteAll(list->selectedItems());
}
