#pragma once

#include "StoreTestSupport.h"

#include "matching/SynonymTable.h"
#include "matching/TMyDict.h"
#include "records/TMyComm.h"

// A store test whose store cuts questions with the test dictionary and a
// synonym table of the test's own, installed where the program installs them.
class MatchingStoreTest : public StoreTest
{
protected:
    // Installs the dictionary and `synonyms`, then opens the store.
    void openWithMatchingData(const QString& synonyms)
    {
        ASSERT_TRUE(loadDictionary(testDataPath(VERBANDO_TEST_DATA, QStringLiteral("words.txt")), m_dict));
        m_synonyms.loadFromText(synonyms);
        MyComm->MyDict = &m_dict;
        MyComm->MySynonyms = &m_synonyms;
        open();
    }
    void TearDown() override
    {
        if (MyComm) {
            MyComm->MyDict = nullptr;
            MyComm->MySynonyms = nullptr;
        }
        StoreTest::TearDown();
    }

    TMyDict m_dict;
    SynonymTable m_synonyms;
};
