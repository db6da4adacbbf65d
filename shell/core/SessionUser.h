#pragma once
// The signed-in user's row as the sign-in reads it (names, mail settings); the sign-in fills it, the mail
// and the report output read it. Main thread only.

#include <QString>

struct TSessionUser {
    QString DEPTCODE, USERNAME, EMAILADDRESS, BRANCH_CODE, MAILSERVER, LOGONUSING, LOGONPASSWORD;
    int MAILSERVER_PORT = 25;
    QString USE_MAILCLIENT;
    bool USE_DROPBOX = false, USE_GOOGLEDRIVE = false, USE_ONEDRIVE = false;
};
extern TSessionUser SessionUser;
