#pragma once

#include <QMainWindow>

class TMDIForm : public QMainWindow
{
    Q_OBJECT
public:
    TMDIForm(const QString &programFolder, const QString &settingsPath, QWidget *parent = nullptr);
};
