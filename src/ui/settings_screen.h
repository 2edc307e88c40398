#pragma once

#include <QWidget>

// The "System Settings" page; its content arrives with its own feature.
class SettingsScreen : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsScreen(QWidget *parent = nullptr);
};
