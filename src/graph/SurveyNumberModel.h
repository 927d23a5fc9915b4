#pragma once

#include <QAbstractListModel>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class KelverGrid;

// Distinct survey numbers in ascending order, kept as runs of consecutive numbers when that takes
// less room than the numbers themselves: a survey numbered 1 to N is one run, whatever N.
class SurveyNumberList {
public:
    SurveyNumberList() = default;
    // Every number of the sets once, in ascending order.
    explicit SurveyNumberList(const std::vector<const std::set<int>*>& sets);

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // The number at `index` (0 to size() - 1).
    int at(std::size_t index) const;
    bool contains(int value) const;
    // The same numbers always take the same form.
    bool operator==(const SurveyNumberList& other) const = default;

private:
    struct Run {
        int first = 0;
        // How many numbers come before the run.
        std::uint32_t before = 0;
        bool operator==(const Run&) const = default;
    };
    std::size_t count = 0;
    // One of the two forms: the runs, or the numbers themselves.
    std::vector<Run> runs;
    std::vector<int> plain;
};

// The survey-number filter's items: none until the first update, then "All" and each survey number
// in use, in ascending order.
// It holds the numbers and makes an item's text when a view asks for it, so that a survey of
// millions of numbers costs what the list shows. The numbers are worked out again only when a
// holder's set of numbers is another one than at the last update: a set is never changed in
// place, so the same sets carry the same numbers.
class SurveyNumberModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Takes the numbers in use in `grid`; false, with nothing reset, when they are those held.
    bool update(const KelverGrid& grid);
    const SurveyNumberList& numbers() const { return values; }
    // The previous choice when it is exactly the text of a number held, "All" otherwise.
    QString keptChoice(const QString& previous) const;
    // The most characters an item's text has.
    int widestText() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // The holders' sets at the last update, one per run of holders sharing a set: a weak
    // reference keeps a set's identity without keeping its numbers.
    std::vector<std::weak_ptr<const std::set<int>>> sets;
    SurveyNumberList values;
    bool filled = false;
};

// Every number of the sets once, in ascending order.
std::vector<int> distinctSurveyNumbers(const std::vector<const std::set<int>*>& sets);
