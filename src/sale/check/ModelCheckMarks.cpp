// ModelCheck: marking codes. A marked goods line takes the codes its
// goods' marking kind asks for (bit 1: "MarkSI", bit 2: "MarkUKZ"), scanned
// into the first line that still lacks one or brought along with the goods
// by a GS1 scan; the codes are validated against the GS1 frame rules and the
// goods' barcode, and no code is taken twice.

#include "ModelCheck.h"

#include "MarkCode.h"
#include "orveldebug.h"

bool ModelCheck::ValidateMarkCode(QString& code, QString goodsBarcode, QString* errorText)
{
    if (errorText)
        errorText->clear();
    if (!checkMarkValidate || code.isEmpty())
        return true;

    const QByteArray bytes = MarkCode::clean(MarkCode::fromStored(code));
    logDebug(logTag, nullptr,
             QStringLiteral("ValidateMarkCode [%1] length [%2] bytes begin..").arg(code).arg(bytes.size()));

    const MarkCode::Verdict verdict = MarkCode::check(bytes, goodsBarcode, checkMarkGTIN);
    if (!verdict.accepted) {
        logWarning(logTag, nullptr, verdict.logPrefix + verdict.error);
        if (errorText)
            *errorText = verdict.error;
        return false;
    }
    switch (verdict.kind) {
    case MarkCode::Verdict::Fur:
        logInfo(logTag, nullptr, QStringLiteral("Fur marking code detected, skip."));
        return true;
    case MarkCode::Verdict::JewelryUuid:
        logInfo(logTag, nullptr, QStringLiteral("Jewelry marking code type 1 detected, skip."));
        return true;
    case MarkCode::Verdict::JewelryDigits:
        logInfo(logTag, nullptr, QStringLiteral("Jewelry marking code type 2 detected, skip."));
        return true;
    case MarkCode::Verdict::Gs1:
        break;
    }
    code = MarkCode::toStored(bytes);
    logInfo(logTag, nullptr,
            QStringLiteral("ValidateMarkCode [%1] length [%2] bytes - passed OK").arg(code).arg(bytes.size()));
    return true;
}

int ModelCheck::firstLineAwaitingMark() const
{
    // Only an open check awaits codes: a closed one is never added to again.
    if (!isOpenCheck())
        return -1;
    for (int i = 0; i < currentCheck->Lines.size(); ++i) {
        const Orvel::CheckLine& l = currentCheck->Lines.at(i);
        const int kind = l.Goods.MarkType;
        if (((kind & Orvel::Goods::MarkKindSI) && l.MarkSI.isEmpty()) ||
            ((kind & Orvel::Goods::MarkKindUKZ) && l.MarkUKZ.isEmpty()))
            return i;
    }
    return -1;
}

int ModelCheck::lineHoldingMark(const QByteArray& codeBytes) const
{
    const MarkCode::Identity wanted = MarkCode::identity(codeBytes);
    if (!currentCheck || wanted.isEmpty())
        return -1;
    for (int i = 0; i < currentCheck->Lines.size(); ++i) {
        const Orvel::CheckLine& l = currentCheck->Lines.at(i);
        if (wanted.sameCode(MarkCode::identityOfStored(l.MarkSI)) ||
            wanted.sameCode(MarkCode::identityOfStored(l.MarkUKZ)))
            return i;
    }
    return -1;
}

void ModelCheck::showDuplicateMark(int idx)
{
    const Orvel::Goods goods = currentCheck->line(idx).Goods;
    currentIndex = idx;
    emit sgnSetPosition(idx);
    checkUpdated();
    emit sgnShowError(textDuplicateMark.arg(goods.Barcode, goods.Name, QString::number(idx + 1)));
}

bool ModelCheck::scanerEventMark(QString scanerData)
{
    // A check in registration takes no code; the scan is handled (refused)
    // so that it does not go on as a goods barcode either.
    if ((fiscalWaits > 0 || isRegistering()) && refuseWhileRegistering())
        return true;
    if (!isOpenCheck() || currentCheck->Lines.isEmpty() || scanerData.trimmed().isEmpty())
        return false;

    const int holder = lineHoldingMark(scanerData.toUtf8());
    if (holder >= 0) {
        showDuplicateMark(holder);
        return true;
    }

    // The code goes to the first line that awaits one; its goods' barcode
    // is what the code's GTIN must name.
    const int awaiting = firstLineAwaitingMark();
    const QString barcode = awaiting >= 0 ? currentCheck->line(awaiting).Goods.Barcode : QString();
    QString code = MarkCode::storedFromScan(scanerData);
    QString errorText;
    if (!ValidateMarkCode(code, barcode, &errorText)) {
        emit sgnShowError(errorText);
        return true;
    }
    const bool taken = currentCheck->setMarkCode(code);
    checkUpdated();
    saveCheck();
    return taken;
}

void ModelCheck::resetMarks(int idx)
{
    if (!currentCheck)
        return;
    if (refuseWithoutUser() || refuseWhileRegistering() || refuseBadLineIndex(idx))
        return;
    if (!isOpenCheck())
        return; // as the check panel: only the lines of an open check
    currentCheck->setLineMarkDefective(idx);
    checkUpdated();
    saveCheck();
}

bool ModelCheck::isBadMarksPresent()
{
    if (!currentCheck)
        return false;
    for (const Orvel::CheckLine& l : qAsConst(currentCheck->Lines)) {
        if (l.MarkSI == MarkCode::defectivePlaceholder || l.MarkUKZ == MarkCode::defectivePlaceholder)
            return true;
    }
    return false;
}

bool ModelCheck::isMarked(int idx)
{
    return currentCheck && currentCheck->isLineIndexValid(idx) && currentCheck->line(idx).Goods.MarkType != 0;
}
