#pragma once

#include <QString>

#include "store/ArchiveTypes.h"
#include "ui/skin/PopDlgFrame.h"

class QLabel;
class QLineEdit;
class QRadioButton;

// A review mark as the user gives it: ReviewVerdict::Reviewed or ::Approved, and a comment.
struct ReviewAnswer {
    QString verdict;
    QString comment;
};

// The small questions of the archive: a recording's review mark (verdict and comment), or the reason
// for deleting a recording, which may not be empty (OK on an empty reason says so and stays open).
// Skinned popups run with exec(); window thread only.
class CArchiveAskDlg : public CPopDlgFrame {
    Q_OBJECT

public:
    enum class Kind { Review, Delete };
    CArchiveAskDlg(Kind kind, const RecordingInfo& recording, QWidget* parent = nullptr);

    ReviewAnswer Review() const;
    QString Reason() const;

    QRadioButton* ReviewedButton() const { return reviewed_; }
    QRadioButton* ApprovedButton() const { return approved_; }
    QLineEdit* TextEdit() const { return text_; }
    QLabel* Problem() const { return problem_; }

    // Run the dialog; false when it was cancelled.
    static bool AskReview(QWidget* parent, const RecordingInfo& recording, ReviewAnswer* answer);
    static bool AskDeleteReason(QWidget* parent, const RecordingInfo& recording, QString* reason);

    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Kind kind_;
    QWidget* body_ = nullptr;
    QRadioButton* reviewed_ = nullptr;
    QRadioButton* approved_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLabel* problem_ = nullptr;
};
