#pragma once

#include "platform/fb/Fb.h"
#include "platform/richtext/Item.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichDocument.h"

#include <QColor>
#include <QImage>

// An entry document with plain text, an entry link, a web link and a picture.
inline richtext::RichDocument LinkedDocument(const QString &text, int linkedId)
{
    richtext::RichDocument document;
    document.addText(text);
    document.addText(QStringLiteral("see the other entry"), 4, 0, true, QStringLiteral("ZedovAR-%1").arg(linkedId));
    document.addText(QStringLiteral("the web"), 4, 0, true, QStringLiteral("https://example.org/page"));
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    document.addItem(richtext::Item::makePicture(richtext::Picture::fromImage(image)));
    return document;
}

// Stores the document and its plain text in an entry, behind the program's back.
inline void StoreDocument(fb::Connection &connection, int id, const richtext::RichDocument &document,
                          const QString &plainText)
{
    fb::Transaction t(connection, fb::TransactionKind::Snapshot);
    t.start();
    fb::Statement update(t, QStringLiteral("UPDATE Diary SET Diary_Data = :Data, Diary_Text = :Text where ID = :ID"));
    update.setParam(QStringLiteral("Data"), richtext::NativeStream::save(document));
    update.setParam(QStringLiteral("Text"), plainText);
    update.setParam(QStringLiteral("ID"), id);
    update.execute();
    t.commit();
}
