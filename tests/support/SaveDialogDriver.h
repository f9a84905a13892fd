#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Drives the real save dialog of the next modal run: chooses the filter entry (from 1), types the
// path, accepts, and answers an overwrite question with answer. A dialog left open after the
// question (No) is cancelled. The results are read after the command that opened the dialog returned.
struct SaveDialogDriver {
    bool sawDialog = false;
    QString question;  // the overwrite question's text, "" when none came
    bool stayedOpen = false;

    void Arm(int filterIndex, const QString& path, QMessageBox::StandardButton answer) {
        QTimer::singleShot(0, [this, filterIndex, path, answer] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            sawDialog = true;
            if (filterIndex > 0) dialog->selectNameFilter(dialog->nameFilters().at(filterIndex - 1));
            dialog->selectFile(path);
            QTimer::singleShot(0, [this, dialog, answer] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || box->parentWidget() != dialog) return;
                question = box->text();
                box->button(answer)->click();
            });
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept is protected; it runs virtually
            if (dialog->isVisible()) {
                stayedOpen = true;
                dialog->reject();
            }
        });
    }
};
