#pragma once

#include <QDomElement>
#include <QString>

#include <vector>

// One tracking step of a shipment.
class tTransitStepInfo
{
public:
    QString status_time;
    QString status_desc;

    void FillData(const QDomElement& node);
};

using TTracelist = std::vector<tTransitStepInfo>;
