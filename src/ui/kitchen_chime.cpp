/*
 * Whether the chime can sound is settled once, in the constructor: if not, effect_ stays null and
 * play() does nothing, even if an audio output is connected later.
 */
#include "ui/kitchen_chime.h"

#include "config.h"

#include <QDir>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

KitchenChime::KitchenChime(bool muted, QObject *parent) : QObject(parent)
{
    const QString path = QDir(Config::BASE_DIR()).filePath(QStringLiteral("assets/chime.wav"));
    if (muted || !QFile::exists(path) || QMediaDevices::audioOutputs().isEmpty())
        return;
    effect_ = new QSoundEffect(this);
    effect_->setSource(QUrl::fromLocalFile(path));
    effect_->setVolume(0.8f);
}

void KitchenChime::play()
{
    if (effect_)
        effect_->play();
}
