#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <set>

class ElectrodeHolder;

namespace Ui {
class TSurveyNumberFrm;
}

// The survey-number dialog: edits a working copy of one receiver's or current dipole's survey
// numbers; the caller reads the copy back once the dialog has closed, whichever way it closed.
class TSurveyNumberFrm : public QDialog {
    Q_OBJECT
public:
    // Asks for the number to add: the text to edit comes preset; false when the user cancels.
    using NumberQuery = std::function<bool(QString& text)>;

    // Reads the holder's type name, id and survey numbers; the holder is not kept.
    TSurveyNumberFrm(QWidget* owner, const ElectrodeHolder* holder);
    ~TSurveyNumberFrm() override;

    std::set<int> getSurveyNumbers() const { return surveyNumbers; }
    // The list rewritten from the working set, in ascending order.
    void refreshList();
    void AddButtonClick();
    void RemoveButtonClick();

    // The input query of Add; tests answer it themselves.
    NumberQuery askNumber;

private:
    Ui::TSurveyNumberFrm* ui;
    std::set<int> surveyNumbers;
};
