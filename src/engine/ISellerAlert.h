#pragma once

#include "chatclient/IWindowSystem.h"

#include <QString>

// Tells the seller at the desk that a conversation needs a person: the
// desktop program with a tray balloon, the sound and the chat window brought
// to the seller's attention; the console run with a printed line. Called by
// the conversation workers through a main-thread step. Main thread only.
class ISellerAlert
{
public:
    struct HandOff
    {
        QString buyer;  // name-and-sub
        QString seller; // name-and-sub of the login that serves the chat window
        QString question;
        bool askedForPerson = false; // else: the fallbacks in a row
        int fallbacksInRow = 0;
        winsys::Handle chatWindow = 0;
        int holdSeconds = 0; // how long it may wait for the seller; 0: until the seller ends it
    };

    virtual ~ISellerAlert() = default;
    // A conversation was handed over and waits for the seller.
    virtual void handOff(const HandOff& alert) = 0;
    // Nobody took over in time: the buyer was told a person will reply, the
    // question went to the guestbook and the chat window moved on.
    virtual void handOffReleased(const HandOff& alert) = 0;
};
