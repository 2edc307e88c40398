#pragma once

#include <QObject>

class QSoundEffect;

// The kitchen's short new-order chime (assets/chime.wav). Silent when muted, when the
// machine has no audio output, or when the sound cannot be loaded.
class KitchenChime : public QObject
{
    Q_OBJECT

public:
    KitchenChime(bool muted, QObject *parent = nullptr);

    // Whether play() makes a sound at all.
    bool audible() const { return effect_ != nullptr; }

public Q_SLOTS:
    void play();

private:
    QSoundEffect *effect_ = nullptr;
};
