#pragma once
// File, New with several document kinds: asks which kind to open.

#include <QDialog>
#include <QStringList>

class QListWidget;

class CNewTypeDlg : public QDialog
{
    Q_OBJECT

public:
    CNewTypeDlg(const QStringList& names, QWidget* pParent = nullptr);

    // The chosen row; meaningful after exec() returned Accepted.
    int Selection() const;

private:
    QListWidget* m_pList;
};
