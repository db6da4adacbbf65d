/* Accounts, payroll and shared objects of a company database. Runs after CREATE DATABASE (UTF8) on the
   new database; IV.sql, AC_DEFAULTS.sql and IV_DEFAULTS.sql follow it. Objects stand in dependency order:
   a section may gain objects, the order of the sections stays. */

SET SQL DIALECT 3;
SET NAMES UTF8;

/* ====================================================================================================
   1. Domain and generators
   ==================================================================================================== */

CREATE DOMAIN DBLPREC AS DOUBLE PRECISION
    CHECK (VALUE BETWEEN -9999999999999.999 AND 9999999999999.999);

/* SET GENERATOR n: the first value handed out is n + 1. */
CREATE GENERATOR BANKRECON_ID;
SET GENERATOR BANKRECON_ID TO 0;
CREATE GENERATOR BOQKEY;
SET GENERATOR BOQKEY TO 0;
CREATE GENERATOR CCKEY;
SET GENERATOR CCKEY TO 0;
CREATE GENERATOR DOC_ID;
SET GENERATOR DOC_ID TO 44;
CREATE GENERATOR EMAIL_SENTLOG_ID;
SET GENERATOR EMAIL_SENTLOG_ID TO 0;
CREATE GENERATOR ENGKEY;
SET GENERATOR ENGKEY TO 0;
CREATE GENERATOR E_LEAVETRAN_ID;
SET GENERATOR E_LEAVETRAN_ID TO 0;
CREATE GENERATOR E_LEAVE_ID;
SET GENERATOR E_LEAVE_ID TO 5;
CREATE GENERATOR E_LOANKEY;
SET GENERATOR E_LOANKEY TO 51;
CREATE GENERATOR E_LOC_ID;
SET GENERATOR E_LOC_ID TO 0;
CREATE GENERATOR E_PAYKEY;
SET GENERATOR E_PAYKEY TO 0;
CREATE GENERATOR E_PAYMENTKEY;
SET GENERATOR E_PAYMENTKEY TO 51;
CREATE GENERATOR E_PAYTRANSSLNO;
SET GENERATOR E_PAYTRANSSLNO TO 429;
CREATE GENERATOR E_POSITIONKEY;
SET GENERATOR E_POSITIONKEY TO 17;
CREATE GENERATOR E_SITE_ID;
SET GENERATOR E_SITE_ID TO 0;
CREATE GENERATOR GEN_FINSCH_ID;
SET GENERATOR GEN_FINSCH_ID TO 0;
CREATE GENERATOR GEN_REM_ID;
SET GENERATOR GEN_REM_ID TO 376;
CREATE GENERATOR GEN_SENT_ID;
SET GENERATOR GEN_SENT_ID TO 0;
CREATE GENERATOR GEN_TEXTFILE_DATA_ID;
SET GENERATOR GEN_TEXTFILE_DATA_ID TO 0;
CREATE GENERATOR MSGKEY;
SET GENERATOR MSGKEY TO 0;
CREATE GENERATOR PAYMTKEY;
SET GENERATOR PAYMTKEY TO 0;
CREATE GENERATOR PM_ID;
SET GENERATOR PM_ID TO 12;
CREATE GENERATOR RECON_ID;
SET GENERATOR RECON_ID TO 0;
CREATE GENERATOR SCHKEY;
SET GENERATOR SCHKEY TO 45;
CREATE GENERATOR TAG_ID;
SET GENERATOR TAG_ID TO 0;
CREATE GENERATOR TERMSKEY;
SET GENERATOR TERMSKEY TO 0;
CREATE GENERATOR TRANNO;
SET GENERATOR TRANNO TO 2112;
CREATE GENERATOR TRANSLOGSLKEY;
SET GENERATOR TRANSLOGSLKEY TO 2121;
CREATE GENERATOR GEN_XLTEMPLATE_ID;
SET GENERATOR GEN_XLTEMPLATE_ID TO 10;
CREATE SEQUENCE TOKEN_ID;
CREATE SEQUENCE GEN_KEYPAIRS;
CREATE GENERATOR GEN_SYNCLOG_ID;
SET GENERATOR GEN_SYNCLOG_ID TO 0;
COMMIT;

/* ====================================================================================================
   2. Procedures declared with empty bodies, so views, triggers and other bodies compile in any order
   ==================================================================================================== */

SET TERM ^ ;

CREATE OR ALTER PROCEDURE PROC_ACBALANCE_ADD (AFIN_YR_CODE INTEGER, AAC_CODE VARCHAR(8), ATRAN_CODE SMALLINT,
    AVALUE DOUBLE PRECISION, AEVEN_ZERO BOOLEAN = FALSE)
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE PROC_ACBALANCE_FOLD
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE PROC_HEADDISC_POST (ATRAN_CODE SMALLINT, AFIN_YR_CODE INTEGER, ADR_CR VARCHAR(1),
    AFC_AMOUNT DOUBLE PRECISION, ADISC DOUBLE PRECISION, ARATE DOUBLE PRECISION, ALINES DOUBLE PRECISION,
    ASIGN SMALLINT)
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE PROC_HEADDISC_ADD (ATRAN_CODE SMALLINT, ATRAN_NO INTEGER, ASIGN SMALLINT,
    AMOVE DOUBLE PRECISION = 0)
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE PROC_CLAIM_VOUCHER_NO (AFIN_YR_CODE INTEGER, ATRAN_CODE SMALLINT, ATRAN_NO INTEGER)
RETURNS (VOUCHER_NO INTEGER)
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE UPDATETRANSLOG (NPKGCODE VARCHAR(10), NTRAN_CODE SMALLINT, NTRAN_NO INTEGER,
    NTRAN_TYPE VARCHAR(10), NVOUCHER_NO INTEGER, NVOUCHER_DATE TIMESTAMP, NPREV_VOUCHER_DATE TIMESTAMP,
    NHAC_CODE VARCHAR(8), NPREV_HAC_CODE VARCHAR(8), NITEM_TOTAL DOUBLE PRECISION,
    NPREV_ITEM_TOTAL DOUBLE PRECISION, NNET_AMOUNT DOUBLE PRECISION, NPREV_NET_AMOUNT DOUBLE PRECISION,
    NUSERID VARCHAR(20), NREMARKS VARCHAR(50), NATTEMPT_KEY CHAR(32) CHARACTER SET ASCII = NULL,
    NSLKEY INTEGER = NULL)
RETURNS (LOGGED TIMESTAMP)
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE PROC_ACAGEING (SUBGROUP_TYPE VARCHAR(1), ASON_DATE DATE)
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE PROC_FIX_ALLOC
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE PROC_UNALLOC_RECOUNT (ACODE SMALLINT, ANO INTEGER, ADATE TIMESTAMP = NULL)
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE PROC_BILLALLOC_FIX (AC_CODE VARCHAR(8), TODATE DATE)
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE PROC_ACBALANCE_UPDATE (VERIFY_ALLOCATIONS VARCHAR(1))
AS
BEGIN
  EXIT;
END^

CREATE OR ALTER PROCEDURE REINDEX
AS
BEGIN
  EXIT;
END^

SET TERM ; ^

/* ====================================================================================================
   3. Tables
   ==================================================================================================== */

CREATE TABLE TRANHEAD (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    TRAN_DATE                TIMESTAMP,
    TRAN_TYPE                VARCHAR(2),
    TRAN_TYPE_ID             SMALLINT,
    USER_ID                  VARCHAR(20),
    VOUCHER_NO               INTEGER,
    VOUCHER_DATE             TIMESTAMP,
    DUE_DATE                 TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    REF_DOC_NO               VARCHAR(20),
    REF_DOC_DATE             TIMESTAMP,
    DOC_CR_REF               VARCHAR(20),
    SALESMAN_CODE            VARCHAR(3),
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION,
    FC_AMOUNT                DOUBLE PRECISION,
    DR_CR                    VARCHAR(1),
    DISC_PERC                DOUBLE PRECISION,
    DISC_AMOUNT              DOUBLE PRECISION,
    DISC_FC_AMOUNT           DOUBLE PRECISION,
    TRAN_STATUS              VARCHAR(1),
    NARRATION                VARCHAR(500),
    NARRATION2               VARCHAR(100),
    MODULECODE               VARCHAR(1),
    LASTUSER                 VARCHAR(10),
    EDITSTATUS               VARCHAR(1),
    DEPTCODE                 VARCHAR(10),
    DOC_CR_DATE              TIMESTAMP,
    OP_TRAN_CODE             SMALLINT,
    OP_TRAN_NO               INTEGER,
    OP_SERIAL_NO             SMALLINT,
    TERMSKEY                 INTEGER,
    VERIFIED                 VARCHAR(1),
    RECONCILED               VARCHAR(1),
    RECONCILED_DATE          DATE,
    PRINTCOUNT               SMALLINT,
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    RECEIVED_AMOUNT          DOUBLE PRECISION,
    RECEIVED_AC_CODE         VARCHAR(8),
    BRANCH_CODE              VARCHAR(10)
);

CREATE TABLE TRANDET (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    TRAN_TYPE_ID             SMALLINT,
    CHEQUE_NO                VARCHAR(10),
    CHEQUE_DATE              TIMESTAMP,
    EFFECT_DATE              TIMESTAMP,
    BANK                     VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    DEPTCODE                 VARCHAR(10),
    CCKEY                    INTEGER,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    FC_AMOUNT                DOUBLE PRECISION,
    DR_CR                    VARCHAR(1),
    DISC_PERC                DOUBLE PRECISION,
    DISC_AMOUNT              DOUBLE PRECISION,
    DISC_FC_AMOUNT           DOUBLE PRECISION,
    NARRATION                VARCHAR(500),
    SNO                      SMALLINT,
    RECONCILED               VARCHAR(1),
    RECONCILED_DATE          DATE,
    TAX_CODE                 VARCHAR(5)
);

/* What ACBALANCE adds up, per account and year: one resting row (PART 0) and one part for each
   transaction that posted since the parts were last folded into it (PART = that transaction's number). */
CREATE TABLE ACBALANCE_PART (
    FIN_YR_CODE              INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    PART                     BIGINT NOT NULL,
    OP_AMOUNT                DOUBLE PRECISION DEFAULT 0 NOT NULL,
    CUR_AMOUNT               DOUBLE PRECISION DEFAULT 0 NOT NULL
);

CREATE TABLE UNALLOC (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION,
    FC_AMOUNT                DOUBLE PRECISION,
    DR_CR                    VARCHAR(1),
    BAL_AMOUNT               DOUBLE PRECISION,
    BAL_FC_AMOUNT            DOUBLE PRECISION,
    BAL_DR_CR                VARCHAR(1),
    ALLOC_TAG                VARCHAR(1),
    TRAN_DATE                TIMESTAMP
);

CREATE TABLE BILLALLO (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    ALLOC_TRAN_CODE          SMALLINT NOT NULL,
    ALLOC_TRAN_NO            INTEGER NOT NULL,
    ALLOC_SERIAL_NO          SMALLINT NOT NULL,
    AC_CODE                  VARCHAR(8),
    APPL_AMOUNT              DOUBLE PRECISION,
    APPL_FC_AMOUNT           DOUBLE PRECISION,
    CONV_FACTOR              DOUBLE PRECISION,
    DR_CR                    VARCHAR(1)
);

CREATE TABLE TRANCTRL (
    TRAN_CODE                SMALLINT NOT NULL,
    JL_TYPE                  VARCHAR(1),
    TRAN_ABBREV              VARCHAR(3),
    TRAN_NAME_AC             VARCHAR(30),
    TRAN_NAME_RE             VARCHAR(30),
    TRAN_NAME_IV             VARCHAR(30),
    TRAN_NAME_SP             VARCHAR(30),
    TRAN_RPT_AC              VARCHAR(30),
    TRAN_RPT_RE              VARCHAR(30),
    TRAN_RPT_IV              VARCHAR(30),
    TRAN_RPT_SP              VARCHAR(30),
    ISACTRAN                 SMALLINT,
    ISRETRAN                 SMALLINT,
    ISIVTRAN                 SMALLINT,
    ISSPTRAN                 SMALLINT,
    PRINT_VR                 VARCHAR(1),
    DEF_HEADER_ACCODE        VARCHAR(8),
    DR_CR_H                  VARCHAR(1),
    DEF_DETAIL_ACCODE        VARCHAR(8),
    DR_CR_D                  VARCHAR(1),
    ADDN_NARRATION           VARCHAR(1),
    ADDN_NARR_LINES          VARCHAR(1),
    DET_VCH                  VARCHAR(1),
    DET_CHQ                  VARCHAR(1),
    UFLD1VISIBLE             SMALLINT,
    UFLD2VISIBLE             SMALLINT,
    UFLD3VISIBLE             SMALLINT,
    UFLD4VISIBLE             SMALLINT,
    UFLD5VISIBLE             SMALLINT,
    UFLD1CAPTION             VARCHAR(15),
    UFLD2CAPTION             VARCHAR(15),
    UFLD3CAPTION             VARCHAR(15),
    UFLD4CAPTION             VARCHAR(15),
    UFLD5CAPTION             VARCHAR(15),
    ENABLED                  SMALLINT,
    MENUORDER                INTEGER,
    SHOWDEPT                 VARCHAR(1),
    SHOWJOB                  VARCHAR(1),
    FORMNO                   INTEGER,
    UFLD1MANDATORY           SMALLINT,
    UFLD1UNIQUE              SMALLINT
);

CREATE TABLE TRANNO (
    FIN_YR_CODE              INTEGER NOT NULL,
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER,
    VR_NO                    INTEGER
);

CREATE TABLE SAVE_ATTEMPT (
    ATTEMPT_KEY              CHAR(32) CHARACTER SET ASCII NOT NULL,
    DOC_KIND                 VARCHAR(60),
    TRAN_CODE                SMALLINT,
    DOC_KEY                  BIGINT,
    DOC_NO                   INTEGER,
    USER_ID                  VARCHAR(20),
    SAVED_AT                 TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
    CONSTRAINT SAVE_ATTEMPTPRIMARYKEY PRIMARY KEY (ATTEMPT_KEY)
);

CREATE TABLE ADDLNARR (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    LINE_1                   VARCHAR(100),
    LINE_2                   VARCHAR(100),
    LINE_3                   VARCHAR(100),
    LINE_4                   VARCHAR(100),
    LINE_5                   VARCHAR(100)
);

CREATE TABLE TRANDETD (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    SUBKEY                   SMALLINT NOT NULL,
    DESCRIPTION              VARCHAR(500),
    UNIT                     VARCHAR(15),
    QUANTITY                 DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION,
    DESCDETAILS              BLOB SUB_TYPE 0
);

CREATE TABLE TRANDESC (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    DESCRIPTION              BLOB SUB_TYPE 0
);

CREATE TABLE EXCH_DIFF (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    AMOUNT                   DOUBLE PRECISION NOT NULL
);

CREATE TABLE CCENTREALLOC (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    SLNO                     INTEGER NOT NULL,
    CCKEY                    INTEGER NOT NULL,
    FC_AMOUNT                DOUBLE PRECISION
);

CREATE TABLE CODEFIL3 (
    TRAN_CODE                SMALLINT NOT NULL,
    CTYPE                    VARCHAR(1) NOT NULL,
    AC_CODE                  VARCHAR(4) NOT NULL
);

CREATE TABLE CODEFIL4 (
    TRAN_CODE                SMALLINT NOT NULL,
    CTYPE                    VARCHAR(1) NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    AC_NAME                  VARCHAR(45)
);

CREATE TABLE ACLEVE1 (
    L1_CODE                  VARCHAR(1) NOT NULL,
    L1_NAME                  VARCHAR(30),
    PL_BS                    VARCHAR(1),
    DR_CR                    VARCHAR(1)
);

CREATE TABLE ACLEVEL2 (
    L2_CODE                  VARCHAR(2) NOT NULL,
    L2_NAME                  VARCHAR(30),
    PARENT_CODE              VARCHAR(1)
);

CREATE TABLE ACLEVEL3 (
    L3_CODE                  VARCHAR(4) NOT NULL,
    L3_NAME                  VARCHAR(30),
    PARENT_CODE              VARCHAR(2),
    SUBGROUP_TYPE            VARCHAR(1),
    ALPHA_CODES              VARCHAR(1)
);

CREATE TABLE ACMASTER (
    AC_CODE                  VARCHAR(8) NOT NULL,
    AC_NAME                  VARCHAR(100),
    PARENT_CODE              VARCHAR(4),
    BILL_ALLOCATION          VARCHAR(1),
    MAX_LIMIT                VARCHAR(1),
    PREFIX                   VARCHAR(7),
    ACNO                     VARCHAR(9),
    ACTIVEACC                SMALLINT,
    MODIFIEDON               TIMESTAMP,
    TAX_CODE                 VARCHAR(5),
    CURRENCY_CODE            VARCHAR(4)
);

CREATE TABLE ACREMARKS (
    AC_CODE                  VARCHAR(8) NOT NULL,
    AC_NAME11                VARCHAR(100),
    ADDRESS11                VARCHAR(100),
    ADDRESS12                VARCHAR(100),
    ADDRESS13                VARCHAR(100),
    TELEPHONE11              VARCHAR(20),
    TELEPHONE12              VARCHAR(20),
    EMAIL11                  VARCHAR(40),
    REGNO11                  VARCHAR(25),
    REMARKS                  BLOB SUB_TYPE 0
);

CREATE TABLE PARTYMAS (
    AC_CODE                  VARCHAR(8) NOT NULL,
    CONTACT_PERSON           VARCHAR(50),
    ADDRESS1                 VARCHAR(100),
    ADDRESS2                 VARCHAR(100),
    ADDRESS3                 VARCHAR(100),
    CITY                     VARCHAR(30),
    STATE                    VARCHAR(30),
    COUNTRY                  VARCHAR(30),
    POSTAL_CODE              VARCHAR(15),
    TELEPHONE1               VARCHAR(20),
    TELEPHONE2               VARCHAR(20),
    FACSIMILE                VARCHAR(20),
    EMAIL                    VARCHAR(40),
    CR_PERIOD                SMALLINT,
    DEFA_CURRENCY            VARCHAR(4),
    LOCAL_OVERSEAS           VARCHAR(1),
    CRESTRICT                VARCHAR(1),
    PTYPE                    VARCHAR(1),
    CATEGORY                 VARCHAR(1),
    CLIMIT                   DOUBLE PRECISION,
    SDISCOUNT                DOUBLE PRECISION,
    AC_NO                    VARCHAR(30),
    BANK                     VARCHAR(30),
    AREA_CODE                VARCHAR(3),
    C_CODE                   VARCHAR(15),
    A_CODE                   VARCHAR(10),
    FAX2                     VARCHAR(20),
    TELEX                    VARCHAR(25),
    WEB                      VARCHAR(40),
    MOBILE                   VARCHAR(20),
    PAGER                    VARCHAR(15),
    PTYPEKEY                 INTEGER,
    TERMSKEY                 INTEGER,
    MODIFIEDON               TIMESTAMP,
    PARENT_CODE              VARCHAR(4),
    AC_NAME                  VARCHAR(100),
    PREFIX                   VARCHAR(7),
    REGNO1                   VARCHAR(25),
    REGNO2                   VARCHAR(25),
    TAGS                     INTEGER,
    SALESMAN_CODE            VARCHAR(3),
    USERID                   VARCHAR(20),
    UPASSWORD                VARCHAR(200)
);

CREATE TABLE SALESMANCUSTOMER (
    SALESMAN_CODE            VARCHAR(3) NOT NULL,
    CUST_CODE                VARCHAR(8) NOT NULL
);

CREATE TABLE TAGS (
    TAG_ID                   INTEGER NOT NULL,
    TAG_DESCRIPTION          VARCHAR(50)
);

CREATE TABLE TAGSLINK (
    TAG_ID                   INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL
);

CREATE TABLE COMPANY (
    COMPANY_CODE             VARCHAR(5) NOT NULL,
    COMPANY_NAME             VARCHAR(100),
    ADDRESS1                 VARCHAR(60),
    ADDRESS2                 VARCHAR(60),
    ADDRESS3                 VARCHAR(60),
    CITY                     VARCHAR(30),
    STATE                    VARCHAR(30),
    COUNTRY                  VARCHAR(30),
    POSTAL_CODE              VARCHAR(15),
    TELEPHONE1               VARCHAR(20),
    TELEPHONE2               VARCHAR(20),
    FACSIMILE                VARCHAR(20),
    TELEX                    VARCHAR(20),
    EMAIL                    VARCHAR(40),
    WEBSITE                  VARCHAR(40),
    SALESMAN_MASTER          VARCHAR(1),
    JOB_ALLOCATION           VARCHAR(1),
    LC_MODULE                VARCHAR(1),
    MULTIPLE_CURRENCY        VARCHAR(1),
    PAYROLL                  VARCHAR(1),
    COMPANY_LOGO             BLOB SUB_TYPE 0,
    BC_CODE                  VARCHAR(4),
    AUTO_JOB_NO              VARCHAR(1),
    UPDATEVERSION            DOUBLE PRECISION,
    SMTPSERVER               VARCHAR(50),
    SMTPSERVERUSER           VARCHAR(50),
    SMTPSERVERPASSWORD       VARCHAR(200),
    LOCALLOOKUP              VARCHAR(1),
    DUEDAYS_BLOCKING         VARCHAR(1),
    SUPPRESS_DECIMAL         FLOAT,
    COMPANY_TYPE             BLOB SUB_TYPE 0,
    REG1CAPTION              VARCHAR(15),
    REG2CAPTION              VARCHAR(15),
    TAX_INCLUSIVE            VARCHAR(1),
    LOCATION_CODE            VARCHAR(2),
    BUSINESS_NO              VARCHAR(30),
    ADDRESS_LINE1            VARCHAR(100),
    ADDRESS_LINE2            VARCHAR(100),
    ADDRESS_LINE3            VARCHAR(100),
    REPORTS_FOLDER           VARCHAR(50),
    BRANCH_ENABLED           VARCHAR(1),
    BRANCH_CODE              VARCHAR(10),
    SYNC_ENABLED             VARCHAR(1),
    SYNC_FOLDER              VARCHAR(50),
    CHAT_ENABLED             VARCHAR(1),
    OE_CONTROL               VARCHAR(1),
    RL_CONTROL               VARCHAR(1),
    VAT_REGNO                VARCHAR(25),
    STATEMENTFOOTER          BLOB SUB_TYPE 0,
    STATEMENTFOOTER2         VARCHAR(250),
    EMAILBODY                VARCHAR(250),
    PDF_EMBED_FONTS          VARCHAR(1),
    PDF_FONT_ENCODING        VARCHAR(1),
    PDF_COMPRESSION_LEVEL    INTEGER,
    PDF_IMAGE_COMPRESSION    INTEGER,
    BANK_NAME1               VARCHAR(50),
    BANK_ACCOUNTNAME1        VARCHAR(50),
    BANK_ACCOUNT1            VARCHAR(50),
    IBAN1                    VARCHAR(30),
    SWIFT_CODE1              VARCHAR(30),
    BANK_NAME2               VARCHAR(50),
    BANK_ACCOUNTNAME2        VARCHAR(50),
    BANK_ACCOUNT2            VARCHAR(50),
    IBAN2                    VARCHAR(30),
    SWIFT_CODE2              VARCHAR(30),
    BANK_NAME3               VARCHAR(50),
    BANK_ACCOUNTNAME3        VARCHAR(50),
    BANK_ACCOUNT3            VARCHAR(50),
    IBAN3                    VARCHAR(30),
    SWIFT_CODE3              VARCHAR(30),
    BANK_NAME4               VARCHAR(50),
    BANK_ACCOUNTNAME4        VARCHAR(50),
    BANK_ACCOUNT4            VARCHAR(50),
    IBAN4                    VARCHAR(30),
    SWIFT_CODE4              VARCHAR(30),
    BANKRECON_TYPE           VARCHAR(1),
    BANKRECON_OPDATE         DATE,
    DOC_DATABASE             VARCHAR(1),
    CLOUD_KEY                VARCHAR(200),
    CLOUD_SECRET             VARCHAR(200),
    CLOUD_ENABLED            INTEGER,
    DEPT_MANDATORY           VARCHAR(1)
);

CREATE TABLE FINYEAR (
    FIN_YR_CODE              INTEGER NOT NULL,
    START_MONTH              SMALLINT,
    START_YEAR               SMALLINT,
    END_MONTH                SMALLINT,
    END_YEAR                 SMALLINT,
    PERIODS                  SMALLINT,
    STATUS                   VARCHAR(1),
    JOB_CLOSED               VARCHAR(1)
);

CREATE TABLE PERIODS (
    FIN_YR_CODE              INTEGER NOT NULL,
    PERIOD                   SMALLINT NOT NULL,
    START_DATE               TIMESTAMP,
    END_DATE                 TIMESTAMP,
    CLOSED                   SMALLINT,
    JOB_CLOSED               VARCHAR(1)
);

CREATE TABLE DEFA_AC (
    PL_ACCODE                VARCHAR(8) NOT NULL,
    EXCH_DIFF_ACCODE         VARCHAR(8) NOT NULL,
    SALES_DISC_ACCODE        VARCHAR(8) NOT NULL,
    PURCH_DISC_ACCODE        VARCHAR(8) NOT NULL,
    DEPR_ACCODE              VARCHAR(8),
    ROUNDING_DIFF_ACCODE     VARCHAR(8),
    SALES_GROUP              VARCHAR(4),
    PDC_ACCODE               VARCHAR(8),
    DEBTOR_GROUP             VARCHAR(4),
    CREDITOR_GROUP           VARCHAR(4)
);

CREATE TABLE BRANCH (
    BRANCH_CODE              VARCHAR(10) NOT NULL,
    BRANCH_NAME              VARCHAR(30),
    QTN_REFNO                INTEGER,
    SO_REFNO                 INTEGER,
    INV_REFNO                INTEGER,
    DO_REFNO                 INTEGER,
    ADDRESS                  VARCHAR(300),
    LOCCODE                  VARCHAR(10),
    REGNO1                   VARCHAR(20)
);

CREATE TABLE CURRENCY (
    CURRENCY_CODE            VARCHAR(4) NOT NULL,
    CURRENCY_NAME            VARCHAR(30),
    PREFIX                   VARCHAR(10),
    SUFFIX                   VARCHAR(10),
    CONV_FACTOR              DOUBLE PRECISION,
    DECIMALS                 SMALLINT,
    TAX_ENABLED              VARCHAR(1)
);

CREATE TABLE CURRDET (
    CURRENCY_CODE            VARCHAR(3) NOT NULL,
    NDATE                    TIMESTAMP NOT NULL,
    CONV_FACTOR              DOUBLE PRECISION NOT NULL
);

CREATE TABLE COUNTRY (
    COUNTRY_CODE             VARCHAR(3) NOT NULL,
    COUNTRY_NAME             VARCHAR(50),
    NATIONALITY              VARCHAR(20),
    CURRENCY_CODE            VARCHAR(3),
    LANGUAGE                 VARCHAR(20)
);

CREATE TABLE AREA (
    AREA_CODE                VARCHAR(3) NOT NULL,
    AREA_NAME                VARCHAR(30),
    TERR_CODE                VARCHAR(3)
);

CREATE TABLE SALESMAN (
    SALESMAN_CODE            VARCHAR(3) NOT NULL,
    SALESMAN_NAME            VARCHAR(30),
    AREA_CODE                VARCHAR(3),
    MODIFIEDON               TIMESTAMP,
    DEPTCODE                 VARCHAR(10),
    LAST_INVNO               INTEGER,
    ISACTIVE                 VARCHAR(1)
);

CREATE TABLE DEPT (
    DEPTCODE                 VARCHAR(10) NOT NULL,
    DEPTNAME                 VARCHAR(50),
    PREFIX                   VARCHAR(5),
    JOB_NO                   INTEGER,
    SUFFIX                   VARCHAR(5)
);

CREATE TABLE TERMS (
    TERMSKEY                 INTEGER NOT NULL,
    TERMSDESC                VARCHAR(100),
    TERMSTYPE                SMALLINT,
    ENDOFMONTH               VARCHAR(1),
    NOOFDAYS                 INTEGER
);

CREATE TABLE TAX (
    TAX_CODE                 VARCHAR(5) NOT NULL,
    TAX_NAME                 VARCHAR(40),
    TAX_PERC                 DECIMAL(6,2),
    PAC_CODE                 VARCHAR(8),
    RAC_CODE                 VARCHAR(8),
    IS_DEFAULT               VARCHAR(1)
);

CREATE TABLE PAYMENT_METHOD (
    PM_ID                    INTEGER NOT NULL,
    PM_DESC                  VARCHAR(20),
    PM_AC_CODE               VARCHAR(8),
    PM_TYPE                  SMALLINT,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE ASSET (
    AC_CODE                  VARCHAR(8) NOT NULL,
    ASSET_CODE               VARCHAR(10) NOT NULL,
    DESCRIPTION              VARCHAR(45),
    COST                     DOUBLE PRECISION,
    DEPR_PERC                DOUBLE PRECISION,
    OP_DATE                  TIMESTAMP,
    OP_BOOKVALUE             DOUBLE PRECISION,
    REMARKS                  VARCHAR(60),
    PCH_DATE                 TIMESTAMP,
    WRITEOFF                 VARCHAR(1),
    WRITEOFF_DATE            TIMESTAMP,
    RES_AC_CODE              VARCHAR(8),
    SALVAGE_VALUE            DOUBLE PRECISION,
    POSTED                   VARCHAR(1)
);

CREATE TABLE BUDGET (
    AC_CODE                  VARCHAR(8) NOT NULL,
    CYEAR                    INTEGER NOT NULL,
    PERIOD                   SMALLINT NOT NULL,
    AMOUNT                   DOUBLE PRECISION,
    DR_CR                    VARCHAR(1),
    CMONTH                   INTEGER,
    MONTHYEAR                VARCHAR(10),
    ACTAMOUNT                DOUBLE PRECISION,
    ACTDR_CR                 VARCHAR(1)
);

CREATE TABLE PDHEAD (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    TRAN_DATE                TIMESTAMP,
    TRAN_TYPE                VARCHAR(2),
    TRAN_TYPE_ID             SMALLINT,
    USER_ID                  VARCHAR(20),
    VOUCHER_NO               INTEGER,
    VOUCHER_DATE             TIMESTAMP,
    DUE_DATE                 TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    PD_AC_CODE               VARCHAR(8),
    REF_DOC_NO               VARCHAR(12),
    REF_DOC_DATE             TIMESTAMP,
    DOC_CR_REF               VARCHAR(20),
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION,
    FC_AMOUNT                DOUBLE PRECISION,
    DR_CR                    VARCHAR(1),
    TRAN_STATUS              VARCHAR(1),
    NARRATION                VARCHAR(500),
    LASTUSER                 VARCHAR(10)
);

CREATE TABLE PDDET (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    CHEQUE_NO                VARCHAR(10),
    CHEQUE_DATE              TIMESTAMP,
    EFFECT_DATE              TIMESTAMP,
    BANK                     VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION,
    FC_AMOUNT                DOUBLE PRECISION,
    DR_CR                    VARCHAR(1),
    NARRATION                VARCHAR(500),
    POSTED                   VARCHAR(1),
    POSTED_TR_CODE           SMALLINT,
    POSTED_TR_NO             INTEGER,
    DEPTCODE                 VARCHAR(10)
);

CREATE TABLE PDADNARR (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    LINE_1                   VARCHAR(40),
    LINE_2                   VARCHAR(40),
    LINE_3                   VARCHAR(40),
    LINE_4                   VARCHAR(40),
    LINE_5                   VARCHAR(40)
);

CREATE TABLE PJHEAD (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    TRAN_DATE                TIMESTAMP,
    TRAN_TYPE                VARCHAR(2),
    TRAN_TYPE_ID             SMALLINT,
    USER_ID                  VARCHAR(20),
    VOUCHER_NO               INTEGER,
    VOUCHER_DATE             TIMESTAMP,
    DOC_CR_REF               VARCHAR(12),
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION,
    FC_AMOUNT                DOUBLE PRECISION,
    DR_CR                    VARCHAR(1),
    TRAN_STATUS              VARCHAR(1),
    NARRATION                VARCHAR(500),
    REMAINING                INTEGER,
    LASTPOSTEDON             TIMESTAMP,
    LASTUSER                 VARCHAR(10),
    LTRAN_NO                 INTEGER
);

CREATE TABLE PJDET (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    TRAN_TYPE_ID             SMALLINT,
    JOB_NO                   VARCHAR(15),
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION,
    FC_AMOUNT                DOUBLE PRECISION,
    DR_CR                    VARCHAR(1),
    NARRATION                VARCHAR(500),
    DEPTCODE                 VARCHAR(10)
);

CREATE TABLE PJADNARR (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    LINE_1                   VARCHAR(40),
    LINE_2                   VARCHAR(40),
    LINE_3                   VARCHAR(40),
    LINE_4                   VARCHAR(40),
    LINE_5                   VARCHAR(40)
);

CREATE TABLE CCENTRE (
    CCKEY                    INTEGER NOT NULL,
    CCCODE                   VARCHAR(10),
    CCDESC                   VARCHAR(40),
    CTYPE                    VARCHAR(1)
);

CREATE TABLE JOB_DEPT (
    DEPTCODE                 VARCHAR(10) NOT NULL,
    JOB_NO                   VARCHAR(15) NOT NULL,
    JOB_DATE                 TIMESTAMP,
    STARTDATE                TIMESTAMP,
    COMPLETIONDATE           TIMESTAMP,
    JOB_DESCRIPTION          VARCHAR(50),
    CLIENTNAME               VARCHAR(40),
    CONTCODE                 VARCHAR(8),
    OFFERNO                  VARCHAR(20),
    OFFERDATE                TIMESTAMP,
    ENGKEY                   INTEGER,
    CONSKEY                  INTEGER,
    STATUS                   VARCHAR(1),
    CONTRACTAMT              DOUBLE PRECISION DEFAULT 0,
    ESTIMATEDAMT             DOUBLE PRECISION DEFAULT 0,
    CONTVARIANCETOTAL        DOUBLE PRECISION DEFAULT 0,
    ESTVARIANCETOTAL         DOUBLE PRECISION DEFAULT 0,
    RETTOTAL                 DOUBLE PRECISION DEFAULT 0,
    SALESMAN_CODE            VARCHAR(3),
    MATERIAL_COST            DOUBLE PRECISION,
    LABOUR_COST              DOUBLE PRECISION,
    OTHER_COST               DOUBLE PRECISION,
    DIRECT_COST              DOUBLE PRECISION,
    OVERHEAD_COST            DOUBLE PRECISION,
    AC_CODE                  VARCHAR(8),
    INVKEY                   INTEGER,
    PERCENT_COMPLETED        SMALLINT,
    SITE_ID                  INTEGER
);

CREATE TABLE JOB_CCENTRE (
    JOB_NO                   VARCHAR(15) NOT NULL,
    SLNO                     INTEGER NOT NULL,
    CCKEY                    INTEGER,
    CONTAMT                  DOUBLE PRECISION,
    ESTAMT                   DOUBLE PRECISION,
    ACTAMT                   DOUBLE PRECISION,
    AC_CODE                  VARCHAR(8)
);

CREATE TABLE JOB_BUDG (
    JOB_NO                   VARCHAR(15) NOT NULL,
    SERIALNO                 INTEGER NOT NULL,
    ACCODE                   VARCHAR(8),
    BUDGETAMT                DOUBLE PRECISION DEFAULT 0,
    VARIANCEAMT              DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE JOB_VAR (
    JOB_NO                   VARCHAR(15) NOT NULL,
    SERIALNO                 INTEGER NOT NULL,
    CCKEY                    INTEGER,
    VDATE                    TIMESTAMP,
    DESCRIPTION              VARCHAR(60),
    REF1                     VARCHAR(15),
    CONTVARIANCEAMT          DOUBLE PRECISION DEFAULT 0,
    ESTVARIANCEAMT           DOUBLE PRECISION DEFAULT 0,
    REF2                     VARCHAR(15)
);

CREATE TABLE JOB_RETENTION (
    JOB_NO                   VARCHAR(15) NOT NULL,
    SERIALNO                 INTEGER NOT NULL,
    CCKEY                    INTEGER,
    RETDATE                  TIMESTAMP,
    DESCRIPTION              VARCHAR(60),
    REF1                     VARCHAR(15),
    REF2                     VARCHAR(15),
    RETAMT                   DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE JOB_TRANS (
    JOB_NO                   VARCHAR(15) NOT NULL,
    FIN_YR_CODE              INTEGER NOT NULL,
    MATERIAL                 DOUBLE PRECISION DEFAULT 0,
    WAGES                    DOUBLE PRECISION DEFAULT 0,
    PAYAPPAMT                DOUBLE PRECISION DEFAULT 0,
    RECVDAMT                 DOUBLE PRECISION DEFAULT 0,
    RETAMT                   DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE PAYMTAPP (
    PAYMTKEY                 INTEGER NOT NULL,
    PAYMTNO                  INTEGER,
    PAYMTDATE                TIMESTAMP,
    PAYMTTYPE                VARCHAR(1),
    REF1                     VARCHAR(25),
    REF2                     VARCHAR(25),
    REF3                     VARCHAR(25),
    JOB_NO                   VARCHAR(15),
    AMOUNT                   DOUBLE PRECISION,
    EFFAMOUNT                DOUBLE PRECISION
);

CREATE TABLE PAYMTAPPDET (
    PAYMTKEY                 INTEGER NOT NULL,
    SERIALNO                 INTEGER NOT NULL,
    DESCRIPTION              VARCHAR(100),
    AMOUNT                   DOUBLE PRECISION
);

CREATE TABLE ENGINEER (
    ENGKEY                   INTEGER NOT NULL,
    ENGNAME                  VARCHAR(30),
    ADDRESS1                 VARCHAR(30),
    ADDRESS2                 VARCHAR(30),
    ADDRESS3                 VARCHAR(30),
    COUNTRY                  VARCHAR(30),
    POSTAL_CODE              VARCHAR(15),
    TELEPHONE1               VARCHAR(20),
    TELEPHONE2               VARCHAR(20),
    FACSIMILE                VARCHAR(20),
    EMAIL                    VARCHAR(40)
);

CREATE TABLE JOBCHARGES (
    ID                       INTEGER NOT NULL,
    JOB_TYPE                 VARCHAR(10) NOT NULL,
    JOB_KEY                  INTEGER NOT NULL,
    SLNO                     INTEGER NOT NULL,
    CHARGE_TYPE              VARCHAR(1) NOT NULL,
    CHARGE_KEY               INTEGER NOT NULL,
    NARRATION                VARCHAR(200),
    UOM_CODE                 VARCHAR(10) NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    QTY                      DOUBLE PRECISION NOT NULL,
    CURR_CODE                VARCHAR(4) NOT NULL,
    CONV_RATE                DOUBLE PRECISION NOT NULL,
    PRICE                    DOUBLE PRECISION NOT NULL,
    TAX_CODE                 VARCHAR(5) NOT NULL,
    TRAN_CODE                INTEGER,
    TRAN_NO                  INTEGER,
    SERIAL_NO                INTEGER,
    BUY_ID                   INTEGER,
    COST                     DOUBLE PRECISION
);

CREATE TABLE BANKBALANCE (
    AC_CODE                  VARCHAR(8) NOT NULL,
    PERIOD_FROM              DATE NOT NULL,
    PERIOD_TO                DATE NOT NULL,
    RECON_ID                 INTEGER,
    OP_BALANCE               DOUBLE PRECISION,
    OP_DRCR                  VARCHAR(1),
    CL_BALANCE               DOUBLE PRECISION,
    CL_DRCR                  VARCHAR(1),
    SYS_BALANCE              DOUBLE PRECISION,
    SYS_DRCR                 VARCHAR(1),
    DIF_BALANCE              DOUBLE PRECISION,
    DIF_DRCR                 VARCHAR(1),
    REC_BALANCE              DOUBLE PRECISION,
    REC_DRCR                 VARCHAR(1),
    STATUS                   VARCHAR(1)
);

CREATE TABLE BANKRECON (
    ID                       INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    TRAN_CODE                SMALLINT,
    TRAN_NO                  INTEGER,
    SERIAL_NO                INTEGER,
    TRAN_ABBREV              VARCHAR(5),
    VOUCHER_NO               INTEGER,
    ADATE                    DATE,
    AREF_NO                  VARCHAR(20),
    ANARRATION               VARCHAR(500),
    ACHEQUE_NO               VARCHAR(10),
    ACHEQUE_DATE             DATE,
    ADEBIT                   DOUBLE PRECISION,
    ACREDIT                  DOUBLE PRECISION,
    BDATE                    DATE,
    BREF_NO                  VARCHAR(20),
    BNARRATION               VARCHAR(500),
    BCHEQUE_NO               VARCHAR(10),
    BCHEQUE_DATE             DATE,
    BDEBIT                   DOUBLE PRECISION,
    BCREDIT                  DOUBLE PRECISION,
    RECON_ID                 INTEGER
);

CREATE TABLE BANKSTHDR (
    ID                       INTEGER NOT NULL,
    SHEET_NO                 INTEGER NOT NULL,
    FROM_DATE                DATE,
    TO_DATE                  DATE,
    AC_CODE                  VARCHAR(8),
    OP_BALANCE               DOUBLE PRECISION,
    OP_DR_CR                 VARCHAR(1),
    CL_BALANCE               DOUBLE PRECISION,
    CL_DR_CR                 VARCHAR(1),
    TRAN_STATUS              VARCHAR(1),
    USER_ID                  VARCHAR(20),
    LASTUSER                 VARCHAR(20),
    CREATED_ON               DATE,
    MODIFIED_ON              DATE,
    FIN_YR_CODE              INTEGER,
    BOP_BALANCE              DOUBLE PRECISION,
    BOP_DR_CR                VARCHAR(1),
    BCL_BALANCE              DOUBLE PRECISION,
    BCL_DR_CR                VARCHAR(1),
    DIFF_BALANCE             DOUBLE PRECISION,
    DIFF_DR_CR               VARCHAR(1)
);

CREATE TABLE BANKSTDET (
    ID                       INTEGER NOT NULL,
    SLNO                     INTEGER NOT NULL,
    TRAN_DATE                DATE,
    PARTICULARS              VARCHAR(100) NOT NULL,
    CHEQUE_NO                VARCHAR(10),
    CHEQUE_DATE              DATE,
    DEBIT                    DOUBLE PRECISION,
    CREDIT                   DOUBLE PRECISION,
    RECONCILED               VARCHAR(1),
    EX                       VARCHAR(1),
    AC_CODE                  VARCHAR(8),
    RECONCILED_DATE          DATE
);

CREATE TABLE BANKSTALLOC (
    ID                       INTEGER NOT NULL,
    SLNO                     INTEGER NOT NULL,
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    ALLOC_TYPE               SMALLINT,
    AC_CODE                  VARCHAR(8)
);

CREATE TABLE BANKSTALLOC2 (
    ID                       INTEGER NOT NULL,
    SLNO                     INTEGER NOT NULL,
    ALLOC_TYPE               INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8)
);

CREATE TABLE BOOKSTDET (
    ID                       INTEGER NOT NULL,
    SLNO                     INTEGER NOT NULL,
    TRAN_DATE                DATE,
    TRAN_ABBREV              VARCHAR(3),
    VOUCHER_NO               INTEGER,
    PARTICULARS              VARCHAR(100),
    CHEQUE_NO                VARCHAR(10),
    DEBIT                    DOUBLE PRECISION,
    CREDIT                   DOUBLE PRECISION,
    TRAN_CODE                SMALLINT,
    TRAN_NO                  INTEGER,
    SERIAL_NO                SMALLINT
);

CREATE TABLE BOOKOPENING (
    ID                       INTEGER NOT NULL,
    SLNO                     INTEGER NOT NULL,
    TRAN_DATE                DATE,
    TRAN_ABBREV              VARCHAR(3),
    VOUCHER_NO               INTEGER,
    PARTICULARS              VARCHAR(100),
    CHEQUE_NO                VARCHAR(10),
    DEBIT                    DOUBLE PRECISION,
    CREDIT                   DOUBLE PRECISION,
    TRAN_CODE                SMALLINT,
    TRAN_NO                  INTEGER,
    SERIAL_NO                SMALLINT
);

CREATE TABLE FINSCH (
    FINSCHKEY                INTEGER NOT NULL,
    FINSCHDESC               VARCHAR(30) NOT NULL,
    PL_BS                    VARCHAR(1) NOT NULL,
    FINSCHDETAULT            VARCHAR(1)
);

CREATE TABLE FINSCHGROUP (
    FINSCHKEY                INTEGER NOT NULL,
    SLNO                     INTEGER NOT NULL,
    GROUPNAME                VARCHAR(30),
    PL_BS_TYPE               VARCHAR(1),
    PRINTORDER               INTEGER
);

CREATE TABLE FINSCHSUBGROUP (
    FINSCHKEY                INTEGER NOT NULL,
    SLNO                     INTEGER NOT NULL,
    SUBSLNO                  INTEGER NOT NULL,
    SUBGROUPNAME             VARCHAR(30) NOT NULL,
    PRINTORDER               INTEGER,
    PLGROUP                  VARCHAR(1)
);

CREATE TABLE FINSCHACCT (
    FINSCHKEY                INTEGER NOT NULL,
    SLNO                     INTEGER NOT NULL,
    SUBSLNO                  INTEGER NOT NULL,
    SUBSUBSLNO               INTEGER NOT NULL,
    PARENT_CODE              VARCHAR(4) NOT NULL
);

CREATE GLOBAL TEMPORARY TABLE TMPAGEING (
    AC_CODE                  VARCHAR(8),
    TRAN_CODE                SMALLINT,
    TRAN_NO                  INTEGER,
    SERIAL_NO                SMALLINT,
    VOUCHER_NO               INTEGER,
    VOUCHER_DATE             DATE,
    AMOUNT                   DOUBLE PRECISION,
    BAL_AMOUNT               DOUBLE PRECISION,
    APPL_AMOUNT              DOUBLE PRECISION,
    ATRAN_CODE               SMALLINT,
    ATRAN_NO                 INTEGER,
    ASERIAL_NO               SMALLINT
) ON COMMIT DELETE ROWS;

CREATE GLOBAL TEMPORARY TABLE TMPBILLALLO (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    ALLOC_TRAN_CODE          SMALLINT NOT NULL,
    ALLOC_TRAN_NO            INTEGER NOT NULL,
    ALLOC_SERIAL_NO          SMALLINT NOT NULL,
    AC_CODE                  VARCHAR(8),
    APPL_AMOUNT              DOUBLE PRECISION,
    APPL_FC_AMOUNT           DOUBLE PRECISION,
    CONV_FACTOR              DOUBLE PRECISION,
    DR_CR                    VARCHAR(1)
) ON COMMIT DELETE ROWS;

CREATE GLOBAL TEMPORARY TABLE TMPTRANS (
    AC_CODE                  VARCHAR(8),
    TRAN_CODE                SMALLINT,
    TRAN_NO                  INTEGER,
    SERIAL_NO                SMALLINT,
    VOUCHER_NO               INTEGER,
    VOUCHER_DATE             DATE,
    AMOUNT                   DOUBLE PRECISION
) ON COMMIT DELETE ROWS;

CREATE GLOBAL TEMPORARY TABLE TMPCUST (
    AC_CODE                  VARCHAR(8) NOT NULL
) ON COMMIT PRESERVE ROWS;

CREATE TABLE E_EMPMAS (
    AC_CODE                  VARCHAR(8) NOT NULL,
    ID                       VARCHAR(15),
    EMPNAME                  VARCHAR(100),
    SALUTATION               VARCHAR(10),
    GENDER                   VARCHAR(1),
    ADDRESS1                 VARCHAR(30),
    ADDRESS2                 VARCHAR(30),
    ADDRESS3                 VARCHAR(30),
    COUNTRY_CODE             VARCHAR(3),
    TELEPHONE                VARCHAR(20),
    MOBILE                   VARCHAR(20),
    EMAIL                    VARCHAR(50),
    DEPTCODE                 VARCHAR(10),
    POSITIONID               INTEGER,
    DOB                      DATE,
    DOJ                      DATE,
    PASSPORTNO               VARCHAR(15),
    PAC_CODE                 VARCHAR(8),
    BANKACNO                 VARCHAR(30),
    PHOTOKEY                 INTEGER,
    PRINT_PAYSLIP            INTEGER,
    SALESMAN_CODE            VARCHAR(3),
    USERID                   VARCHAR(20),
    HAS_TIMESHEET            SMALLINT,
    ISACTIVE                 INTEGER,
    BREAK1_FROMTIME          TIME,
    BREAK1_TOTIME            TIME,
    BREAK2_FROMTIME          TIME,
    BREAK2_TOTIME            TIME,
    OT_PERCENT               DECIMAL(15,2),
    SITE_ID                  INTEGER,
    LOC_ID                   INTEGER,
    START_TIME               TIME,
    END_TIME                 TIME
);

CREATE TABLE E_EMPPAY (
    AC_CODE                  VARCHAR(8) NOT NULL,
    PAYMENTID                INTEGER NOT NULL,
    AMOUNT                   DOUBLE PRECISION,
    DAILY_RATE               DOUBLE PRECISION,
    HOURLY_RATE              DOUBLE PRECISION,
    SALARY_AC_CODE           VARCHAR(8)
);

CREATE TABLE E_EMPPHOTO (
    AC_CODE                  VARCHAR(8) NOT NULL,
    EMPIMAGE                 BLOB SUB_TYPE 0
);

CREATE TABLE E_EMPDOCS (
    AC_CODE                  VARCHAR(8) NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    DOC_CODE                 VARCHAR(10),
    DOC_NO                   VARCHAR(20),
    EXPIRY_DATE              DATE,
    ISACTIVE                 INTEGER
);

CREATE TABLE E_EMPWORK (
    AC_CODE                  VARCHAR(8) NOT NULL,
    SLNO                     SMALLINT NOT NULL,
    FROMDATE                 DATE,
    TODATE                   DATE,
    WORKTIME                 TIME
);

CREATE TABLE E_DOCUMENTS (
    DOC_CODE                 VARCHAR(10) NOT NULL,
    DOC_NAME                 VARCHAR(20)
);

CREATE TABLE E_POSITIONS (
    POSITIONID               INTEGER NOT NULL,
    POSITIONDESC             VARCHAR(30)
);

CREATE TABLE E_PAYMENTS (
    PAYMENTID                INTEGER NOT NULL,
    PAYMENTDESC              VARCHAR(30),
    PAYMENTCODE              VARCHAR(5),
    AC_CODE                  VARCHAR(8),
    PAYTYPE                  VARCHAR(1),
    BASICPAY                 INTEGER,
    DISPLAY_ORDER            SMALLINT
);

CREATE TABLE E_SETTINGS (
    SALARY_AC_CODE           VARCHAR(8) NOT NULL,
    TIMESHEET_ENABLED        SMALLINT,
    NORMAL_HRS               TIME,
    OT_PERCENT               DECIMAL(15,2),
    OT_PAYMENTID             INTEGER,
    LEAVE_PAYMENTID          INTEGER,
    TS_PAYMENTID             INTEGER,
    CONTRIBUTION_PAYMENTID   INTEGER
);

CREATE TABLE E_WORKDAYS (
    DAYID                    INTEGER NOT NULL,
    DAYNAME                  VARCHAR(10),
    WORKTIME                 TIME,
    WORKINGDAY               INTEGER
);

CREATE TABLE E_WORKLOCATION (
    LOC_ID                   INTEGER NOT NULL,
    LOC_NAME                 VARCHAR(30),
    ISACTIVE                 SMALLINT
);

CREATE TABLE E_WORKSITE (
    SITE_ID                  INTEGER NOT NULL,
    SITE_NAME                VARCHAR(30) NOT NULL,
    ISACTIVE                 SMALLINT NOT NULL,
    LOC_ID                   INTEGER
);

CREATE TABLE E_HOLIDAY (
    HOLIDAY_DATE             DATE NOT NULL,
    HOLIDAY_NAME             VARCHAR(20) NOT NULL
);

CREATE TABLE E_LEAVEMAS (
    LEAVE_ID                 INTEGER NOT NULL,
    LEAVE_NAME               VARCHAR(20) NOT NULL,
    DEDUCT_SALARY            SMALLINT,
    PAID_LEAVE               SMALLINT
);

CREATE TABLE E_LEAVETRANS (
    TRAN_ID                  INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    LEAVE_ID                 INTEGER NOT NULL,
    FROM_DATE                DATE NOT NULL,
    TO_DATE                  DATE NOT NULL,
    NARRATION                VARCHAR(100),
    POSTED                   SMALLINT
);

CREATE TABLE E_LOANHDR (
    FIN_YR_CODE              INTEGER NOT NULL,
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    VOUCHER_NO               INTEGER,
    VOUCHER_DATE             DATE,
    EMP_AC_CODE              VARCHAR(8) NOT NULL,
    LOAN_AMOUNT              DOUBLE PRECISION,
    OP_BALANCE               DOUBLE PRECISION,
    START_MONTH              SMALLINT,
    START_YEAR               SMALLINT,
    INSTALLMENTS             INTEGER,
    PTRAN_CODE               SMALLINT,
    PTRAN_NO                 INTEGER,
    CR_AC_CODE               VARCHAR(8),
    LOANJV_VOUCHER_NO        INTEGER,
    ISACTIVE                 INTEGER
);

CREATE TABLE E_LOANDET (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    INST_DATE                DATE,
    INST_AMOUNT              DOUBLE PRECISION
);

CREATE TABLE E_PAYHDR (
    FIN_YR_CODE              INTEGER NOT NULL,
    PERIOD                   SMALLINT NOT NULL,
    GENJV_VOUCHER_NO         INTEGER,
    ISCLOSED                 INTEGER
);

CREATE TABLE E_PAYDET (
    FIN_YR_CODE              INTEGER NOT NULL,
    PERIOD                   SMALLINT NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    ISPOSTED                 INTEGER,
    ISPRINTED                INTEGER
);

CREATE TABLE E_PAYTRANS (
    FIN_YR_CODE              INTEGER NOT NULL,
    PERIOD                   SMALLINT NOT NULL,
    SLNO                     INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8),
    PAYMENTID                INTEGER,
    NARRATION                VARCHAR(100),
    AMOUNT                   DOUBLE PRECISION,
    TSPOSTING                SMALLINT
);

CREATE TABLE E_PAYSLIP (
    FIN_YR_CODE              INTEGER NOT NULL,
    PERIOD                   SMALLINT NOT NULL,
    SLNO                     INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8),
    POSITIONID               INTEGER,
    PAYMENTID                INTEGER,
    NARRATION                VARCHAR(100),
    AMOUNT                   DOUBLE PRECISION,
    PAYTYPE                  VARCHAR(10),
    BASICPAY                 INTEGER,
    POST_AC_CODE             VARCHAR(8)
);

CREATE TABLE E_TIMESHEET (
    FIN_YR_CODE              INTEGER NOT NULL,
    PERIOD                   SMALLINT NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    WORK_DATE                DATE NOT NULL,
    WORK_TYPE                VARCHAR(1),
    NORMAL_HRS               SMALLINT,
    NORMAL_MTS               SMALLINT,
    OT_HRS                   SMALLINT,
    OT_MTS                   SMALLINT
);

CREATE TABLE E_TSSUMMARY (
    FIN_YR_CODE              INTEGER NOT NULL,
    PERIOD                   SMALLINT NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    TOTAL_HRS                DECIMAL(9,0),
    OT_HRS                   DECIMAL(9,0),
    LEAVE_HRS                DECIMAL(9,0),
    SALARY_AMT               DOUBLE PRECISION,
    OT_AMT                   DOUBLE PRECISION,
    DED_AMT                  DOUBLE PRECISION,
    REMARKS                  VARCHAR(100),
    ALLOWANCE_AMT            DOUBLE PRECISION,
    LEAVE_DAYS               DOUBLE PRECISION,
    OTHER_DED_AMT            DOUBLE PRECISION
);

CREATE TABLE USERS (
    USERID                   VARCHAR(20) NOT NULL,
    USERNAME                 VARCHAR(35),
    UPASSWORD                VARCHAR(200) NOT NULL,
    EMAILADDRESS             VARCHAR(40),
    MAILSERVER               VARCHAR(40),
    AUTHENTICATIONREQUIRED   SMALLINT,
    LOGONUSING               VARCHAR(40),
    LOGONPASSWORD            VARCHAR(200),
    MODIFIEDON               TIMESTAMP,
    DEPTCODE                 VARCHAR(10),
    SIGNATURE                BLOB SUB_TYPE 0,
    BRANCH_CODE              VARCHAR(10),
    MAILSERVER_PORT          INTEGER,
    USE_MAILCLIENT           VARCHAR(1),
    USE_DROPBOX              VARCHAR(1),
    USE_GOOGLEDRIVE          VARCHAR(1),
    USE_ONEDRIVE             VARCHAR(1),
    SKIN                     VARCHAR(20),
    COLORPALETTE             VARCHAR(20)
);

CREATE TABLE GROUPMAS (
    PKGCODE                  VARCHAR(10) NOT NULL,
    GROUPID                  VARCHAR(20) NOT NULL,
    GROUPNAME                VARCHAR(35),
    USERWISE_FILTER          VARCHAR(1)
);

CREATE TABLE GROUPDET (
    PKGCODE                  VARCHAR(10) NOT NULL,
    GROUPID                  VARCHAR(20) NOT NULL,
    USERID                   VARCHAR(20) NOT NULL
);

CREATE TABLE RIGHTS (
    PKGCODE                  VARCHAR(10) NOT NULL,
    GROUPID                  VARCHAR(20) NOT NULL,
    FORMNO                   INTEGER NOT NULL,
    CANADD                   SMALLINT,
    CANEDIT                  SMALLINT,
    CANDELETE                SMALLINT,
    CANPRINT                 SMALLINT,
    CANVIEW                  SMALLINT
);

CREATE TABLE LEDGERFILTER (
    PKGCODE                  VARCHAR(10) NOT NULL,
    GROUPID                  VARCHAR(20) NOT NULL,
    L3_CODE                  VARCHAR(4) NOT NULL
);

CREATE TABLE USERMENUS (
    USERID                   VARCHAR(20) NOT NULL,
    PKGCODE                  VARCHAR(10) NOT NULL,
    FORMNO                   INTEGER NOT NULL
);

CREATE TABLE RECENT_MENUS (
    USERID                   VARCHAR(10) NOT NULL,
    LDATE                    TIMESTAMP NOT NULL,
    PKGCODE                  VARCHAR(10),
    FORMNO                   INTEGER
);

CREATE TABLE TOKENS (
    ID                       INTEGER NOT NULL,
    USERID                   VARCHAR(20) NOT NULL,
    IPADDRESS                VARCHAR(15),
    TOKEN                    VARCHAR(50) NOT NULL,
    VALIDUNTIL               TIMESTAMP NOT NULL
);

CREATE TABLE MODULES (
    PKGCODE                  VARCHAR(10) NOT NULL,
    FORMNO                   INTEGER NOT NULL,
    FORMDESCRIPTION          VARCHAR(75),
    BASEFORM                 VARCHAR(30),
    FORMPARAM                VARCHAR(30),
    SHOWITEM                 SMALLINT,
    ICONID                   INTEGER,
    MENUORDER                INTEGER,
    MENUGROUP                VARCHAR(15),
    MENUGROUPORDER           SMALLINT
);

CREATE TABLE TARVEN (
    PROGCODE                 VARCHAR(3) NOT NULL,
    ACCLINK                  SMALLINT,
    MODULENAME               VARCHAR(50)
);

CREATE TABLE TRANSLOG (
    SLKEY                    INTEGER NOT NULL,
    PKGCODE                  VARCHAR(10),
    TRAN_CODE                SMALLINT,
    TRAN_NO                  INTEGER,
    TRAN_DATE                TIMESTAMP,
    TRAN_TYPE                VARCHAR(10),
    VOUCHER_NO               INTEGER,
    VOUCHER_DATE             TIMESTAMP,
    PREV_VOUCHER_DATE        TIMESTAMP,
    HAC_CODE                 VARCHAR(8),
    PREV_HAC_CODE            VARCHAR(8),
    ITEM_TOTAL               DOUBLE PRECISION,
    PREV_ITEM_TOTAL          DOUBLE PRECISION,
    NET_AMOUNT               DOUBLE PRECISION,
    PREV_NET_AMOUNT          DOUBLE PRECISION,
    USERID                   VARCHAR(20),
    REMARKS                  VARCHAR(50),
    ATTEMPT_KEY              CHAR(32) CHARACTER SET ASCII
);

CREATE TABLE EMAIL_SENTLOG (
    ID                       INTEGER NOT NULL,
    SENT_ON                  TIMESTAMP,
    USER_ID                  VARCHAR(20),
    SENT_FROM                VARCHAR(50),
    SENT_TO                  VARCHAR(150),
    CONTACT_PERSON           VARCHAR(50),
    AC_CODE                  VARCHAR(8),
    CC_ADDRESS               VARCHAR(50),
    REPORT_TYPE              VARCHAR(30),
    STATUS                   VARCHAR(10),
    STATUS_MESSAGE           VARCHAR(50)
);

CREATE TABLE SYNCLOG (
    ID                       INTEGER NOT NULL,
    LOG_TIME                 TIMESTAMP NOT NULL,
    LOCATION_CODE            VARCHAR(2),
    TABLE_NAME               VARCHAR(20) NOT NULL,
    KEYFIELD_NAME            VARCHAR(30),
    KEYFIELD_VALUE           VARCHAR(50),
    KEYFIELD2_NAME           VARCHAR(30),
    KEYFIELD2_VALUE          VARCHAR(50),
    UPD_TIME_01              TIMESTAMP,
    UPD_TIME_02              TIMESTAMP,
    UPD_TIME_03              TIMESTAMP,
    UPD_TIME_04              TIMESTAMP,
    UPD_TIME_05              TIMESTAMP,
    KEYFIELD3_NAME           VARCHAR(30),
    KEYFIELD3_VALUE          VARCHAR(50)
);

CREATE TABLE SYNCSETUP (
    LOCATION_CODE            VARCHAR(2) NOT NULL,
    LOCATION_NAME            VARCHAR(20) NOT NULL,
    LOCATION_URL             VARCHAR(200) NOT NULL,
    SYNC_ACTIVE              VARCHAR(1)
);

CREATE TABLE RPTTEMPLATES (
    RPTID                    INTEGER NOT NULL,
    PKGCODE                  VARCHAR(10) NOT NULL,
    TRAN_CODE                SMALLINT NOT NULL,
    VCHRTMNAME               VARCHAR(30),
    VCHRPTDESC               VARCHAR(25) NOT NULL,
    VCHRPTDEFAULT            SMALLINT,
    VCHRTMTYPE               INTEGER,
    SORTORDER                INTEGER,
    RPT_TEMPLATE             BLOB SUB_TYPE 0
);

CREATE TABLE XLTEMPLATE (
    ID                       INTEGER NOT NULL,
    XLFILENAME               VARCHAR(50),
    XLFILE                   BLOB SUB_TYPE 0
);

CREATE TABLE TEXTFILE_DATA (
    ID                       INTEGER NOT NULL,
    FILE_DATA                BLOB SUB_TYPE 0,
    FILE_NAME                VARCHAR(60),
    FILE_SEQ                 INTEGER
);

CREATE TABLE KEYPAIRS (
    ID                       INTEGER NOT NULL,
    KEY_NAME                 VARCHAR(20),
    KEY_VALUE                VARCHAR(100)
);

CREATE TABLE DOCUMENTS (
    DOC_ID                   INTEGER NOT NULL,
    ATTACH_NAME              VARCHAR(100) NOT NULL,
    ATTACH_DOC               BLOB SUB_TYPE 0,
    ATTACH_FILENAME          VARCHAR(100),
    ATTACH_FILEEXT           VARCHAR(5),
    ISSUE_DATE               DATE,
    EXPIRY_DATE              DATE,
    REMIND_DAYS              SMALLINT,
    GROUPID                  VARCHAR(20),
    USERID                   VARCHAR(20),
    AC_CODE                  VARCHAR(8),
    PRODKEY                  INTEGER,
    TRAN_CODE                SMALLINT,
    TRAN_NO                  INTEGER,
    JOB_NO                   VARCHAR(15),
    MODIFIED_DATE            TIMESTAMP
);

CREATE TABLE SCHEDULER (
    ID                       INTEGER NOT NULL,
    ACTUALFINISH             INTEGER,
    ACTUALSTART              INTEGER,
    CAPTION                  VARCHAR(255),
    EVENTTYPE                VARCHAR(10),
    FINISH                   TIMESTAMP,
    LABELCOLOR               INTEGER,
    LOCATION                 VARCHAR(255),
    SMESSAGE                 VARCHAR(255),
    SOPTION                  INTEGER,
    PARENTID                 INTEGER,
    RECURRENCEINFO           BLOB SUB_TYPE 0,
    RECURRENCEINDEX          INTEGER,
    REMINDERDATE             TIMESTAMP,
    REMINDERMINUTESBEFORESTART INTEGER,
    REMINDERRESOURCEDATA     BLOB SUB_TYPE 0,
    RESOURCEID               INTEGER,
    SSTART                   TIMESTAMP,
    STATE                    INTEGER,
    TASKCOMPLETEFIELD        INTEGER,
    TASKINDEXFIELD           INTEGER,
    TASKLINKSFIELD           BLOB SUB_TYPE 0,
    TASKSTATUSFIELD          INTEGER,
    USERID                   VARCHAR(20),
    ACID                     INTEGER,
    DOC_ID                   INTEGER
);

CREATE TABLE RESOURCES (
    RESOURCEID               INTEGER NOT NULL,
    RESOURCECOLOR            INTEGER,
    RESOURCEIMAGEINDEX       INTEGER,
    RESOURCENAME             VARCHAR(255)
);

CREATE TABLE REMINDER (
    REM_ID                   INTEGER NOT NULL,
    REM_DESC                 VARCHAR(100),
    REM_TYPE                 INTEGER,
    REM_DATE                 DATE,
    REM_REMARKS              VARCHAR(100),
    REM_CREATED_USER         VARCHAR(20),
    REM_TO_USER              VARCHAR(20),
    REM_STATUS               VARCHAR(1),
    REM_COLOUR               INTEGER,
    PROGCODE                 VARCHAR(3),
    TRAN_CODE                SMALLINT,
    TRAN_NO                  INTEGER,
    VOUCHER_NO               INTEGER,
    ATTACH_NAME              VARCHAR(100),
    ATTACH_DOC               BLOB SUB_TYPE 0,
    ATTACH_FILENAME          VARCHAR(100),
    ATTACH_FILEEXT           VARCHAR(5)
);

CREATE TABLE REMINDERUSERS (
    REM_ID                   INTEGER NOT NULL,
    USER_ID                  VARCHAR(20) NOT NULL,
    SCHEDULER_ID             INTEGER NOT NULL
);

CREATE TABLE EMESSAGES (
    MSG_ID                   INTEGER NOT NULL,
    MSG_DESC                 VARCHAR(200),
    MSG_STATUS               VARCHAR(1)
);

CREATE TABLE MAP_TABLES (
    TABLE_ID                 INTEGER NOT NULL,
    TABLE_NAME               VARCHAR(30),
    TABLE_NAME_DESC          VARCHAR(30),
    ID_FIELD                 VARCHAR(30),
    PARENT_CODE              VARCHAR(4),
    GENERATOR_NAME           VARCHAR(30)
);

CREATE TABLE MAP_FIELDS (
    FIELD_ID                 INTEGER NOT NULL,
    TABLE_ID                 INTEGER NOT NULL,
    FIELD_NAME               VARCHAR(30),
    FIELD_NAME_DESC          VARCHAR(30),
    FIELD_TYPE               VARCHAR(10),
    FIELD_SIZE               SMALLINT,
    FIELD_VALUE              VARCHAR(20),
    EXCEL_COLUMN             VARCHAR(10),
    IS_UNIQUE                VARCHAR(1),
    LINK_TABLE_NAME          VARCHAR(30),
    LINK_TABLE_FIELD_NAME    VARCHAR(30),
    LINK_TABLE_ID_FIELD_NAME VARCHAR(30)
);

CREATE TABLE JOB_BOQ (
    JOB_NO                   VARCHAR(15) NOT NULL,
    SLNO                     INTEGER NOT NULL,
    BOQKEY                   INTEGER,
    PRODCODE                 VARCHAR(25),
    DESCRIPTION              VARCHAR(75),
    CCKEY                    INTEGER,
    ESTIMATEDCOST            DOUBLE PRECISION DEFAULT 0,
    ESTIMATEDQTY             DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE CONSULTANT (
    CONSKEY                  INTEGER NOT NULL,
    CONSNAME                 VARCHAR(50)
);

/* ====================================================================================================
   4. Views
   ==================================================================================================== */

/* Balances per financial year and account, debit positive: OP_AMOUNT from opening balances (code 0),
   CUR_AMOUNT from the other codes. The sum of the account's balance parts; the triggers below turn writes
   to it into parts. */
CREATE VIEW ACBALANCE (FIN_YR_CODE, AC_CODE, OP_AMOUNT, CUR_AMOUNT) AS
SELECT FIN_YR_CODE, AC_CODE, SUM(OP_AMOUNT), SUM(CUR_AMOUNT)
FROM ACBALANCE_PART
GROUP BY AC_CODE, FIN_YR_CODE;

/* The ledger: headers of active vouchers (not journals 5 and point of sale 7, whose headers carry no ledger
   side) and lines of active vouchers (not opening balances, code 0, which post on the header only).
   UNALLOCSLNO is the serial of the entry's open item in UNALLOC. AMOUNT and DISC_AMOUNT are the base
   amounts as stored (rounded to the base currency's decimals when the row was written), the figures the
   balance triggers count; NET_AMOUNT is less the discount and signed (debit positive). "Active" is every status but
   cancelled ("C"), the rule the balance triggers keep, so the ledger always agrees with ACBALANCE; the
   accounts and transaction kinds are outer-joined so no posted entry is ever left out of a report. */
CREATE VIEW VI_LEDGER (
    TRAN_CODE, TRAN_NO, SERIAL_NO, UNALLOCSLNO, TRAN_ABBREV, VOUCHER_NO, VOUCHER_DATE, AC_CODE, AC_NAME,
    PARENT_CODE, REF_DOC_NO, REF_DOC_DATE, DOC_CR_REF, CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR,
    DISC_AMOUNT, DISC_FC_AMOUNT, NARRATION, DEPTCODE, JOB_NO, CHEQUE_NO, CHEQUE_DATE, BANK, RECONCILED,
    FIN_YR_CODE, ALLOC_TAG, ALLOC_TRAN_DATE, BAL_AMOUNT, BAL_FC_AMOUNT, TERMSTYPE, DUE_DATE, SALESMAN_NAME,
    PRINTCOUNT, VERIFIED, BILL_ALLOCATION, TRAN_TYPE, BRANCH_CODE, TAX_CODE, NET_AMOUNT, TRAN_TYPE_ID)
AS
SELECT H.TRAN_CODE, H.TRAN_NO, H.TRAN_CODE, CAST(IIF(H.TRAN_CODE = 0, 1, 1000 - H.TRAN_CODE) AS SMALLINT),
       C.TRAN_ABBREV, H.VOUCHER_NO, CAST(H.VOUCHER_DATE AS DATE), H.AC_CODE, M.AC_NAME, M.PARENT_CODE,
       H.REF_DOC_NO, CAST(H.REF_DOC_DATE AS DATE), H.DOC_CR_REF, H.CURRENCY_CODE, H.CONV_RATE,
       H.AMOUNT, H.FC_AMOUNT, H.DR_CR, H.DISC_AMOUNT, H.DISC_FC_AMOUNT,
       H.NARRATION, H.DEPTCODE, CAST(NULL AS VARCHAR(15)), CAST(NULL AS VARCHAR(10)), CAST(NULL AS DATE),
       CAST(NULL AS VARCHAR(10)), CAST('N' AS VARCHAR(1)), H.FIN_YR_CODE, U.ALLOC_TAG, U.TRAN_DATE,
       U.BAL_AMOUNT, U.BAL_FC_AMOUNT, T.TERMSTYPE, CAST(H.DUE_DATE AS DATE), S.SALESMAN_NAME, H.PRINTCOUNT,
       H.VERIFIED, M.BILL_ALLOCATION, H.TRAN_TYPE, H.BRANCH_CODE, CAST('' AS VARCHAR(5)),
       (COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)) * IIF(H.DR_CR = 'D', 1, -1), H.TRAN_TYPE_ID
FROM TRANHEAD H
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE
LEFT JOIN UNALLOC U ON U.TRAN_CODE = H.TRAN_CODE AND U.TRAN_NO = H.TRAN_NO
                   AND U.SERIAL_NO = IIF(H.TRAN_CODE = 0, 1, 1000 - H.TRAN_CODE)
LEFT JOIN TERMS T ON T.TERMSKEY = H.TERMSKEY
LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = H.SALESMAN_CODE
WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND H.TRAN_CODE NOT IN (5, 7)
UNION ALL
SELECT D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, D.SERIAL_NO, C.TRAN_ABBREV, H.VOUCHER_NO,
       CAST(H.VOUCHER_DATE AS DATE), D.AC_CODE, M.AC_NAME, M.PARENT_CODE, H.REF_DOC_NO,
       CAST(H.REF_DOC_DATE AS DATE), H.DOC_CR_REF, H.CURRENCY_CODE, H.CONV_RATE, D.AMOUNT, D.FC_AMOUNT,
       D.DR_CR, D.DISC_AMOUNT, D.DISC_FC_AMOUNT,
       COALESCE(NULLIF(D.NARRATION, ''), H.NARRATION), D.DEPTCODE, D.JOB_NO, D.CHEQUE_NO,
       CAST(D.CHEQUE_DATE AS DATE), D.BANK, D.RECONCILED, H.FIN_YR_CODE, U.ALLOC_TAG, U.TRAN_DATE,
       U.BAL_AMOUNT, U.BAL_FC_AMOUNT, T.TERMSTYPE, CAST(H.DUE_DATE AS DATE), S.SALESMAN_NAME, H.PRINTCOUNT,
       H.VERIFIED, M.BILL_ALLOCATION, H.TRAN_TYPE, H.BRANCH_CODE, D.TAX_CODE,
       (COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0)) * IIF(D.DR_CR = 'D', 1, -1), D.TRAN_TYPE_ID
FROM TRANDET D
JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = D.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE
LEFT JOIN UNALLOC U ON U.TRAN_CODE = D.TRAN_CODE AND U.TRAN_NO = D.TRAN_NO AND U.SERIAL_NO = D.SERIAL_NO
LEFT JOIN TERMS T ON T.TERMSKEY = H.TERMSKEY
LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = H.SALESMAN_CODE
WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND D.TRAN_CODE <> 0;

/* Allocations whose two vouchers both still exist, with the allocating voucher's dates and type. */
CREATE VIEW VI_BILLALLO (
    TRAN_CODE, TRAN_NO, SERIAL_NO, ALLOC_TRAN_CODE, ALLOC_TRAN_NO, ALLOC_SERIAL_NO, AC_CODE, APPL_AMOUNT,
    APPL_FC_AMOUNT, CONV_FACTOR, DR_CR, VOUCHER_DATE, DUE_DATE, TRAN_TYPE)
AS
SELECT B.TRAN_CODE, B.TRAN_NO, B.SERIAL_NO, B.ALLOC_TRAN_CODE, B.ALLOC_TRAN_NO, B.ALLOC_SERIAL_NO, B.AC_CODE,
       B.APPL_AMOUNT, B.APPL_FC_AMOUNT, B.CONV_FACTOR, B.DR_CR, CAST(H.VOUCHER_DATE AS DATE),
       CAST(H.DUE_DATE AS DATE), H.TRAN_TYPE
FROM BILLALLO B
JOIN TRANHEAD H ON H.TRAN_CODE = B.TRAN_CODE AND H.TRAN_NO = B.TRAN_NO
JOIN TRANHEAD A ON A.TRAN_CODE = B.ALLOC_TRAN_CODE AND A.TRAN_NO = B.ALLOC_TRAN_NO;

/* Every account with its group's sub-group type and, for parties, contact, address, telephone, fax and
   credit restriction. */
CREATE VIEW VI_ACCTMASTER (
    AC_CODE, AC_NAME, PARENT_CODE, SUBGROUP_TYPE, BILL_ALLOCATION, ACTIVEACC, CURRENCY_CODE, TAX_CODE,
    CONTACT_PERSON, ADDRESS1, ADDRESS2, ADDRESS3, CITY, COUNTRY, POBOX, TEL1, TEL2, FAX, EMAIL, CRESTRICT)
AS
SELECT M.AC_CODE, M.AC_NAME, M.PARENT_CODE, L.SUBGROUP_TYPE, M.BILL_ALLOCATION, M.ACTIVEACC, M.CURRENCY_CODE,
       M.TAX_CODE, P.CONTACT_PERSON, P.ADDRESS1, P.ADDRESS2, P.ADDRESS3, P.CITY, P.COUNTRY, P.POSTAL_CODE,
       P.TELEPHONE1, P.TELEPHONE2, P.FACSIMILE, P.EMAIL, P.CRESTRICT
FROM ACMASTER M
LEFT JOIN ACLEVEL3 L ON L.L3_CODE = M.PARENT_CODE
LEFT JOIN PARTYMAS P ON P.AC_CODE = M.AC_CODE;

/* Voucher headers with the header account's name. */
CREATE VIEW VI_ACCTTRANS AS
SELECT H.*, M.AC_NAME
FROM TRANHEAD H
LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE;

/* Voucher list: the lines of the codes whose header carries no document total (receipts, payments,
   journals, contra, cash expense, expense sheet), the headers of the document codes; debit and credit are
   the amount less discount in base currency. */
CREATE VIEW VI_ACCTTRANSLIST (
    TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_ABBREV, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, AC_NAME,
    NARRATION, TRAN_STATUS, USER_ID, DEBIT, CREDIT)
AS
SELECT D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, C.TRAN_ABBREV, H.FIN_YR_CODE, H.VOUCHER_NO, H.VOUCHER_DATE,
       D.AC_CODE, M.AC_NAME, COALESCE(NULLIF(D.NARRATION, ''), H.NARRATION), H.TRAN_STATUS, H.USER_ID,
       IIF(D.DR_CR = 'D', COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0), 0),
       IIF(D.DR_CR = 'D', 0, COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0))
FROM TRANDET D
JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = D.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE
WHERE D.TRAN_CODE IN (3, 4, 5, 7, 12, 16, 23)
UNION ALL
SELECT H.TRAN_CODE, H.TRAN_NO, CAST(IIF(H.TRAN_CODE = 0, 1, 1000 - H.TRAN_CODE) AS SMALLINT), C.TRAN_ABBREV,
       H.FIN_YR_CODE, H.VOUCHER_NO, H.VOUCHER_DATE, H.AC_CODE, M.AC_NAME, H.NARRATION, H.TRAN_STATUS, H.USER_ID,
       IIF(H.DR_CR = 'D', COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0), 0),
       IIF(H.DR_CR = 'D', 0, COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0))
FROM TRANHEAD H
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE
WHERE H.TRAN_CODE IN (1, 2, 10, 11, 13, 14, 15, 17, 21, 22);

/* Cheques waiting on active post-dated cheque vouchers, in the first 39 columns of VI_LEDGER: the cheque
   date is the due date, the kind "P", the whole amount open. */
CREATE VIEW VI_PDC (
    TRAN_CODE, TRAN_NO, SERIAL_NO, UNALLOCSLNO, TRAN_ABBREV, VOUCHER_NO, VOUCHER_DATE, AC_CODE, AC_NAME,
    PARENT_CODE, REF_DOC_NO, REF_DOC_DATE, DOC_CR_REF, CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR,
    DISC_AMOUNT, DISC_FC_AMOUNT, NARRATION, DEPTCODE, JOB_NO, CHEQUE_NO, CHEQUE_DATE, BANK, RECONCILED,
    FIN_YR_CODE, ALLOC_TAG, ALLOC_TRAN_DATE, BAL_AMOUNT, BAL_FC_AMOUNT, TERMSTYPE, DUE_DATE, SALESMAN_NAME,
    PRINTCOUNT, VERIFIED, BILL_ALLOCATION, TRAN_TYPE)
AS
SELECT D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, D.SERIAL_NO, C.TRAN_ABBREV, H.VOUCHER_NO,
       CAST(H.VOUCHER_DATE AS DATE), D.AC_CODE, M.AC_NAME, M.PARENT_CODE, H.REF_DOC_NO,
       CAST(H.REF_DOC_DATE AS DATE), H.DOC_CR_REF, H.CURRENCY_CODE, H.CONV_RATE, D.AMOUNT, D.FC_AMOUNT,
       D.DR_CR, CAST(0 AS DOUBLE PRECISION), CAST(0 AS DOUBLE PRECISION),
       COALESCE(NULLIF(D.NARRATION, ''), H.NARRATION), CAST(NULL AS VARCHAR(10)), D.JOB_NO, D.CHEQUE_NO,
       CAST(D.CHEQUE_DATE AS DATE), D.BANK, CAST(NULL AS VARCHAR(1)), H.FIN_YR_CODE, CAST('N' AS VARCHAR(1)),
       H.TRAN_DATE, D.AMOUNT, D.FC_AMOUNT, CAST(0 AS SMALLINT), CAST(D.CHEQUE_DATE AS DATE),
       CAST('' AS VARCHAR(30)), CAST(0 AS SMALLINT), CAST('Y' AS VARCHAR(1)), CAST('Y' AS VARCHAR(1)),
       CAST('P' AS VARCHAR(2))
FROM PDDET D
JOIN PDHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = D.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE
WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND D.POSTED = 'N';

/* Statement reconciliation: the book-opening rows with their sheet's account, and the ledger rows of bank
   accounts (groups of sub-group type "B") from the earliest statement date on, in the bank account's
   currency (the voucher's own amount when it is in that currency, else converted at the currency's rate). */
CREATE VIEW VI_BANKRECON (
    AC_CODE, VOUCHER_DATE, TRAN_CODE, TRAN_NO, VOUCHER_NO, TRAN_ABBREV, SERIAL_NO, NARRATION, CHEQUE_NO,
    CHEQUE_DATE, AMOUNT, DR_CR)
AS
SELECT S.AC_CODE, O.TRAN_DATE, O.TRAN_CODE, O.TRAN_NO, O.VOUCHER_NO, O.TRAN_ABBREV, O.SERIAL_NO, O.PARTICULARS,
       O.CHEQUE_NO, CAST(NULL AS DATE), ABS(COALESCE(O.DEBIT, 0) - COALESCE(O.CREDIT, 0)),
       CAST(IIF(COALESCE(O.DEBIT, 0) >= COALESCE(O.CREDIT, 0), 'D', 'C') AS VARCHAR(1))
FROM BOOKOPENING O
JOIN BANKSTHDR S ON S.ID = O.ID
UNION ALL
SELECT L.AC_CODE, L.VOUCHER_DATE, L.TRAN_CODE, L.TRAN_NO, L.VOUCHER_NO, L.TRAN_ABBREV, L.SERIAL_NO, L.NARRATION,
       L.CHEQUE_NO, CAST(L.CHEQUE_DATE AS DATE),
       IIF(A.CURRENCY_CODE IS NULL OR A.CURRENCY_CODE = L.CURRENCY_CODE,
           COALESCE(L.FC_AMOUNT, 0) - COALESCE(L.DISC_FC_AMOUNT, 0),
           ABS(L.NET_AMOUNT) / COALESCE(NULLIF(K.CONV_FACTOR, 0), 1)),
       L.DR_CR
FROM VI_LEDGER L
JOIN ACMASTER A ON A.AC_CODE = L.AC_CODE
JOIN ACLEVEL3 G ON G.L3_CODE = A.PARENT_CODE AND G.SUBGROUP_TYPE = 'B'
LEFT JOIN CURRENCY K ON K.CURRENCY_CODE = A.CURRENCY_CODE
WHERE L.VOUCHER_DATE >= (SELECT MIN(FROM_DATE) FROM BANKSTHDR);

/* ====================================================================================================
   5. Primary keys, foreign keys and indexes
   ==================================================================================================== */

ALTER TABLE TRANHEAD ADD CONSTRAINT TRANHEADPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO);
ALTER TABLE TRANDET ADD CONSTRAINT TRANDETPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO, SERIAL_NO);
ALTER TABLE ACBALANCE_PART ADD CONSTRAINT ACBALANCE_PARTPRIMARYKEY PRIMARY KEY (AC_CODE, FIN_YR_CODE, PART);
ALTER TABLE UNALLOC ADD CONSTRAINT UNALLOCPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO, SERIAL_NO);
ALTER TABLE BILLALLO ADD CONSTRAINT BILLALLOPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO, SERIAL_NO, ALLOC_TRAN_CODE, ALLOC_TRAN_NO, ALLOC_SERIAL_NO);
ALTER TABLE TRANCTRL ADD CONSTRAINT TRANCTRLPRIMARYKEY PRIMARY KEY (TRAN_CODE);
ALTER TABLE TRANNO ADD CONSTRAINT TRANNOPRIMARYKEY PRIMARY KEY (FIN_YR_CODE, TRAN_CODE);
ALTER TABLE ADDLNARR ADD CONSTRAINT ADDLNARRPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO);
ALTER TABLE TRANDETD ADD CONSTRAINT TRANDETDPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO, SERIAL_NO, SUBKEY);
ALTER TABLE TRANDESC ADD CONSTRAINT TRANDESCPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO, SERIAL_NO);
ALTER TABLE EXCH_DIFF ADD CONSTRAINT PK_EXCH_DIFF PRIMARY KEY (TRAN_CODE, TRAN_NO, SERIAL_NO);
ALTER TABLE CCENTREALLOC ADD CONSTRAINT CCENTREALLOCPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO, SERIAL_NO, SLNO);
ALTER TABLE CODEFIL3 ADD CONSTRAINT CODEFIL3PRIMARYKEY PRIMARY KEY (TRAN_CODE, CTYPE, AC_CODE);
ALTER TABLE CODEFIL4 ADD CONSTRAINT CODEFIL4PRIMARYKEY PRIMARY KEY (TRAN_CODE, CTYPE, AC_CODE);
ALTER TABLE ACLEVE1 ADD CONSTRAINT ACLEVE1PRIMARYKEY PRIMARY KEY (L1_CODE);
ALTER TABLE ACLEVEL2 ADD CONSTRAINT ACLEVEL2PRIMARYKEY PRIMARY KEY (L2_CODE);
ALTER TABLE ACLEVEL3 ADD CONSTRAINT ACLEVEL3PRIMARYKEY PRIMARY KEY (L3_CODE);
ALTER TABLE ACMASTER ADD CONSTRAINT ACMASTERPRIMARYKEY PRIMARY KEY (AC_CODE);
ALTER TABLE ACREMARKS ADD CONSTRAINT ACREMARKSPRIMARYKEY PRIMARY KEY (AC_CODE);
ALTER TABLE PARTYMAS ADD CONSTRAINT PARTYMASPRIMARYKEY PRIMARY KEY (AC_CODE);
ALTER TABLE SALESMANCUSTOMER ADD CONSTRAINT SALESMANCUSTOMERPRIMARYKEY PRIMARY KEY (SALESMAN_CODE, CUST_CODE);
ALTER TABLE TAGS ADD CONSTRAINT PK_TAGS PRIMARY KEY (TAG_ID);
ALTER TABLE TAGSLINK ADD CONSTRAINT TAGSLINKPRIMARYKEY PRIMARY KEY (TAG_ID, AC_CODE);
ALTER TABLE COMPANY ADD CONSTRAINT COMPANYPRIMARYKEY PRIMARY KEY (COMPANY_CODE);
ALTER TABLE FINYEAR ADD CONSTRAINT FINYEARPRIMARYKEY PRIMARY KEY (FIN_YR_CODE);
ALTER TABLE PERIODS ADD CONSTRAINT PERIODSPRIMARYKEY PRIMARY KEY (FIN_YR_CODE, PERIOD);
ALTER TABLE BRANCH ADD CONSTRAINT BRANCHPRIMARYKEY PRIMARY KEY (BRANCH_CODE);
ALTER TABLE CURRENCY ADD CONSTRAINT CURRENCYPRIMARYKEY PRIMARY KEY (CURRENCY_CODE);
ALTER TABLE CURRDET ADD CONSTRAINT CURRDETPRIMARYKEY PRIMARY KEY (CURRENCY_CODE, NDATE);
ALTER TABLE COUNTRY ADD CONSTRAINT COUNTRYPRIMARYKEY PRIMARY KEY (COUNTRY_CODE);
ALTER TABLE AREA ADD CONSTRAINT AREAPRIMARYKEY PRIMARY KEY (AREA_CODE);
ALTER TABLE SALESMAN ADD CONSTRAINT SALESMANPRIMARYKEY PRIMARY KEY (SALESMAN_CODE);
ALTER TABLE DEPT ADD CONSTRAINT DEPTPRIMARYKEY PRIMARY KEY (DEPTCODE);
ALTER TABLE TERMS ADD CONSTRAINT TERMSPRIMARYKEY PRIMARY KEY (TERMSKEY);
ALTER TABLE TAX ADD CONSTRAINT TAXPRIMARYKEY PRIMARY KEY (TAX_CODE);
ALTER TABLE PAYMENT_METHOD ADD CONSTRAINT PAYMENT_METHODPRIMARYKEY PRIMARY KEY (PM_ID);
ALTER TABLE ASSET ADD CONSTRAINT ASSETPRIMARYKEY PRIMARY KEY (AC_CODE, ASSET_CODE);
ALTER TABLE BUDGET ADD CONSTRAINT BUDGETPRIMARYKEY PRIMARY KEY (AC_CODE, CYEAR, PERIOD);
ALTER TABLE PDHEAD ADD CONSTRAINT PDHEADPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO);
ALTER TABLE PDDET ADD CONSTRAINT PDDETPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO, SERIAL_NO);
ALTER TABLE PDADNARR ADD CONSTRAINT PDADNARRPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO);
ALTER TABLE PJHEAD ADD CONSTRAINT PJHEADPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO);
ALTER TABLE PJDET ADD CONSTRAINT PJDETPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO, SERIAL_NO);
ALTER TABLE PJADNARR ADD CONSTRAINT PJADNARRPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO);
ALTER TABLE CCENTRE ADD CONSTRAINT CCENTREPRIMARYKEY PRIMARY KEY (CCKEY);
ALTER TABLE JOB_DEPT ADD CONSTRAINT JOB_DEPTPRIMARYKEY PRIMARY KEY (DEPTCODE, JOB_NO);
ALTER TABLE JOB_CCENTRE ADD CONSTRAINT JOB_CCENTREPRIMARYKEY PRIMARY KEY (JOB_NO, SLNO);
ALTER TABLE JOB_BUDG ADD CONSTRAINT JOB_BUDGPRIMARYKEY PRIMARY KEY (JOB_NO, SERIALNO);
ALTER TABLE JOB_VAR ADD CONSTRAINT JOB_VARPRIMARYKEY PRIMARY KEY (JOB_NO, SERIALNO);
ALTER TABLE JOB_RETENTION ADD CONSTRAINT JOB_RETENTIONPRIMARYKEY PRIMARY KEY (JOB_NO, SERIALNO);
ALTER TABLE JOB_TRANS ADD CONSTRAINT JOB_TRANSPRIMARYKEY PRIMARY KEY (JOB_NO, FIN_YR_CODE);
ALTER TABLE PAYMTAPP ADD CONSTRAINT PAYMTAPPPRIMARYKEY PRIMARY KEY (PAYMTKEY);
ALTER TABLE PAYMTAPPDET ADD CONSTRAINT PAYMTAPPDETPRIMARYKEY PRIMARY KEY (PAYMTKEY, SERIALNO);
ALTER TABLE ENGINEER ADD CONSTRAINT ENGINEERPRIMARYKEY PRIMARY KEY (ENGKEY);
ALTER TABLE JOBCHARGES ADD CONSTRAINT JOBCHARGESPRIMARYKEY PRIMARY KEY (ID);
ALTER TABLE BANKBALANCE ADD CONSTRAINT BANKBALANCEPRIMARYKEY PRIMARY KEY (AC_CODE, PERIOD_FROM);
ALTER TABLE BANKRECON ADD CONSTRAINT BANKRECONPRIMARYKEY PRIMARY KEY (ID);
ALTER TABLE BANKSTHDR ADD CONSTRAINT BANKSTHDRPRIMARYKEY PRIMARY KEY (ID);
ALTER TABLE BANKSTDET ADD CONSTRAINT BANKSTDETPRIMARYKEY PRIMARY KEY (ID, SLNO);
ALTER TABLE BANKSTALLOC ADD CONSTRAINT BANKSTALLOCPRIMARYKEY PRIMARY KEY (ID, SLNO, TRAN_CODE, TRAN_NO, SERIAL_NO);
ALTER TABLE BANKSTALLOC2 ADD CONSTRAINT BANKSTALLOC2PRIMARYKEY PRIMARY KEY (ID, SLNO, ALLOC_TYPE);
ALTER TABLE BOOKSTDET ADD CONSTRAINT BOOKSTDETPRIMARYKEY PRIMARY KEY (ID, SLNO);
ALTER TABLE BOOKOPENING ADD CONSTRAINT BOOKOPENINGPRIMARYKEY PRIMARY KEY (ID, SLNO);
ALTER TABLE FINSCH ADD CONSTRAINT FINSCHPRIMARYKEY PRIMARY KEY (FINSCHKEY);
ALTER TABLE FINSCHGROUP ADD CONSTRAINT FINSCHGROUPPRIMARYKEY PRIMARY KEY (FINSCHKEY, SLNO);
ALTER TABLE FINSCHSUBGROUP ADD CONSTRAINT FINSCHSUBGROUPPRIMARYKEY PRIMARY KEY (FINSCHKEY, SLNO, SUBSLNO);
ALTER TABLE FINSCHACCT ADD CONSTRAINT FINSCHACCTPRIMARYKEY PRIMARY KEY (FINSCHKEY, SLNO, SUBSLNO, SUBSUBSLNO);
ALTER TABLE TMPCUST ADD CONSTRAINT TMPCUSTPRIMARYKEY PRIMARY KEY (AC_CODE);
ALTER TABLE E_EMPMAS ADD CONSTRAINT E_EMPMASPRIMARYKEY PRIMARY KEY (AC_CODE);
ALTER TABLE E_EMPPAY ADD CONSTRAINT E_EMPPAYPRIMARYKEY PRIMARY KEY (AC_CODE, PAYMENTID);
ALTER TABLE E_EMPPHOTO ADD CONSTRAINT E_EMPPHOTOPRIMARYKEY PRIMARY KEY (AC_CODE);
ALTER TABLE E_EMPDOCS ADD CONSTRAINT E_EMPDOCSPRIMARYKEY PRIMARY KEY (AC_CODE, SERIAL_NO);
ALTER TABLE E_EMPWORK ADD CONSTRAINT E_EMPWORKPRIMARYKEY PRIMARY KEY (AC_CODE, SLNO);
ALTER TABLE E_DOCUMENTS ADD CONSTRAINT E_DOCUMENTSPRIMARYKEY PRIMARY KEY (DOC_CODE);
ALTER TABLE E_POSITIONS ADD CONSTRAINT E_POSITIONSPRIMARYKEY PRIMARY KEY (POSITIONID);
ALTER TABLE E_PAYMENTS ADD CONSTRAINT E_PAYMENTSPRIMARYKEY PRIMARY KEY (PAYMENTID);
ALTER TABLE E_WORKDAYS ADD CONSTRAINT E_WORKDAYSPRIMARYKEY PRIMARY KEY (DAYID);
ALTER TABLE E_WORKLOCATION ADD CONSTRAINT E_WORKLOCATIONPRIMARYKEY PRIMARY KEY (LOC_ID);
ALTER TABLE E_WORKSITE ADD CONSTRAINT E_WORKSITEPRIMARYKEY PRIMARY KEY (SITE_ID);
ALTER TABLE E_HOLIDAY ADD CONSTRAINT E_HOLIDAYPRIMARYKEY PRIMARY KEY (HOLIDAY_DATE);
ALTER TABLE E_LEAVEMAS ADD CONSTRAINT E_LEAVEMASPRIMARYKEY PRIMARY KEY (LEAVE_ID);
ALTER TABLE E_LEAVETRANS ADD CONSTRAINT E_LEAVETRANSPRIMARYKEY PRIMARY KEY (TRAN_ID);
ALTER TABLE E_LOANHDR ADD CONSTRAINT E_LOANHDRPRIMARYKEY PRIMARY KEY (FIN_YR_CODE, TRAN_CODE, TRAN_NO);
ALTER TABLE E_LOANDET ADD CONSTRAINT E_LOANDETPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_NO, SERIAL_NO);
ALTER TABLE E_PAYHDR ADD CONSTRAINT E_PAYHDRPRIMARYKEY PRIMARY KEY (FIN_YR_CODE, PERIOD);
ALTER TABLE E_PAYDET ADD CONSTRAINT E_PAYDETPRIMARYKEY PRIMARY KEY (FIN_YR_CODE, PERIOD, AC_CODE);
ALTER TABLE E_PAYTRANS ADD CONSTRAINT E_PAYTRANSPRIMARYKEY PRIMARY KEY (FIN_YR_CODE, PERIOD, SLNO);
ALTER TABLE E_PAYSLIP ADD CONSTRAINT E_PAYSLIPPRIMARYKEY PRIMARY KEY (FIN_YR_CODE, PERIOD, SLNO);
ALTER TABLE E_TIMESHEET ADD CONSTRAINT E_TIMESHEETPRIMARYKEY PRIMARY KEY (FIN_YR_CODE, PERIOD, AC_CODE, WORK_DATE);
ALTER TABLE E_TSSUMMARY ADD CONSTRAINT E_TSSUMMARYPRIMARYKEY PRIMARY KEY (FIN_YR_CODE, PERIOD, AC_CODE);
ALTER TABLE USERS ADD CONSTRAINT USERSPRIMARYKEY PRIMARY KEY (USERID);
ALTER TABLE GROUPMAS ADD CONSTRAINT GROUPMASPRIMARYKEY PRIMARY KEY (PKGCODE, GROUPID);
ALTER TABLE GROUPDET ADD CONSTRAINT GROUPDETPRIMARYKEY PRIMARY KEY (PKGCODE, GROUPID, USERID);
ALTER TABLE RIGHTS ADD CONSTRAINT RIGHTSPRIMARYKEY PRIMARY KEY (PKGCODE, GROUPID, FORMNO);
ALTER TABLE LEDGERFILTER ADD CONSTRAINT LEDGERFILTERPRIMARYKEY PRIMARY KEY (GROUPID, L3_CODE, PKGCODE);
ALTER TABLE USERMENUS ADD CONSTRAINT USERMENUSPRIMARYKEY PRIMARY KEY (USERID, PKGCODE, FORMNO);
ALTER TABLE RECENT_MENUS ADD CONSTRAINT RECENT_MENUSPRIMARYKEY PRIMARY KEY (USERID, LDATE);
ALTER TABLE TOKENS ADD CONSTRAINT TOKENSPRIMARYKEY PRIMARY KEY (ID);
ALTER TABLE MODULES ADD CONSTRAINT MODULESPRIMARYKEY PRIMARY KEY (PKGCODE, FORMNO);
ALTER TABLE TARVEN ADD CONSTRAINT TARVENPRIMARYKEY PRIMARY KEY (PROGCODE);
ALTER TABLE EMAIL_SENTLOG ADD CONSTRAINT PK_EMAIL_SENTLOG PRIMARY KEY (ID);
ALTER TABLE SYNCLOG ADD CONSTRAINT SYNCLOGPRIMARYKEY PRIMARY KEY (ID);
ALTER TABLE SYNCSETUP ADD CONSTRAINT SYNCSETUPPRIMARYKEY PRIMARY KEY (LOCATION_CODE);
ALTER TABLE RPTTEMPLATES ADD CONSTRAINT RPTTEMPLATESPRIMARYKEY PRIMARY KEY (RPTID);
ALTER TABLE XLTEMPLATE ADD CONSTRAINT XLTEMPLATEPRIMARYKEY PRIMARY KEY (ID);
ALTER TABLE TEXTFILE_DATA ADD CONSTRAINT TEXTFILE_DATAPRIMARYKEY PRIMARY KEY (ID);
ALTER TABLE KEYPAIRS ADD CONSTRAINT KEYPAIRSPRIMARYKEY PRIMARY KEY (ID);
ALTER TABLE DOCUMENTS ADD CONSTRAINT PK_DOCUMENTS PRIMARY KEY (DOC_ID);
ALTER TABLE SCHEDULER ADD CONSTRAINT SCHEDULERPRIMARYKEY PRIMARY KEY (ID);
ALTER TABLE RESOURCES ADD CONSTRAINT RESOURCESPRIMARYKEY PRIMARY KEY (RESOURCEID);
ALTER TABLE REMINDER ADD CONSTRAINT REMINDERPRIMARYKEY PRIMARY KEY (REM_ID);
ALTER TABLE REMINDERUSERS ADD CONSTRAINT REMINDERUSERSPRIMARYKEY PRIMARY KEY (REM_ID, USER_ID, SCHEDULER_ID);
ALTER TABLE EMESSAGES ADD CONSTRAINT EMESSAGESPRIMARYKEY PRIMARY KEY (MSG_ID);
ALTER TABLE MAP_TABLES ADD CONSTRAINT MAP_TABLESPRIMARYKEY PRIMARY KEY (TABLE_ID);
ALTER TABLE MAP_FIELDS ADD CONSTRAINT MAP_FIELDSPRIMARYKEY PRIMARY KEY (FIELD_ID);
ALTER TABLE JOB_BOQ ADD CONSTRAINT JOB_BOQPRIMARYKEY PRIMARY KEY (JOB_NO, SLNO);
ALTER TABLE CONSULTANT ADD CONSTRAINT CONSULTANTPRIMARYKEY PRIMARY KEY (CONSKEY);
CREATE UNIQUE INDEX TRANHEAD_IDX1 ON TRANHEAD (FIN_YR_CODE, TRAN_CODE, VOUCHER_NO);
/* A voucher's lines are found by the primary key, which leads with the voucher, and balance parts by theirs:
   every index of these rows is written by every save, so none stands beside a key that serves. */
CREATE INDEX TRANDET_IDX1 ON TRANDET (AC_CODE);
CREATE INDEX UNALLOC_IDX1 ON UNALLOC (AC_CODE);
CREATE INDEX BILLALLO_IDX1 ON BILLALLO (ALLOC_TRAN_CODE, ALLOC_TRAN_NO, ALLOC_SERIAL_NO);
CREATE INDEX ACLEVEL2_IDX1 ON ACLEVEL2 (PARENT_CODE);
CREATE INDEX ACLEVEL3_IDX1 ON ACLEVEL3 (PARENT_CODE);
CREATE INDEX ACMASTER_IDX1 ON ACMASTER (PARENT_CODE);
CREATE INDEX ACMASTER_IDX2 ON ACMASTER (AC_NAME);
/* The searches of parties and accounts in the order of the name as they show it. */
CREATE INDEX ACMASTER_IDX3 ON ACMASTER COMPUTED BY (UPPER(AC_NAME));
CREATE UNIQUE INDEX PAYMTAPP_IDX1 ON PAYMTAPP (PAYMTNO);
CREATE UNIQUE INDEX PJHEAD_IDX1 ON PJHEAD (FIN_YR_CODE, TRAN_CODE, VOUCHER_NO);
CREATE UNIQUE INDEX PDHEAD_IDX1 ON PDHEAD (FIN_YR_CODE, TRAN_CODE, VOUCHER_NO);
CREATE INDEX PDDET_IDX1 ON PDDET (POSTED_TR_CODE, POSTED_TR_NO);
CREATE UNIQUE INDEX BANKSTHDR_IDX1 ON BANKSTHDR (SHEET_NO);
CREATE UNIQUE INDEX E_LOANHDR_IDX1 ON E_LOANHDR (FIN_YR_CODE, TRAN_CODE, VOUCHER_NO);
CREATE INDEX E_EMPMAS_IDX1 ON E_EMPMAS (ID);
ALTER TABLE E_EMPPAY ADD CONSTRAINT FK_E_EMPPAY FOREIGN KEY (AC_CODE) REFERENCES E_EMPMAS (AC_CODE) ON DELETE CASCADE;
ALTER TABLE E_EMPPHOTO ADD CONSTRAINT FK_E_EMPPHOTO FOREIGN KEY (AC_CODE) REFERENCES E_EMPMAS (AC_CODE) ON DELETE CASCADE;
ALTER TABLE E_PAYDET ADD CONSTRAINT FK_E_PAYDET FOREIGN KEY (FIN_YR_CODE, PERIOD) REFERENCES E_PAYHDR (FIN_YR_CODE, PERIOD) ON DELETE CASCADE;
CREATE INDEX GROUPDET_IDX1 ON GROUPDET (GROUPID);
CREATE INDEX GROUPDET_IDX2 ON GROUPDET (USERID);
CREATE INDEX MODULES_IDX1 ON MODULES (PKGCODE, MENUORDER, FORMNO);
CREATE UNIQUE INDEX RPTTEMPLATES_IDX1 ON RPTTEMPLATES (PKGCODE, VCHRPTDESC);
CREATE INDEX DOCUMENTS_IDX1 ON DOCUMENTS (AC_CODE);
CREATE INDEX DOCUMENTS_IDX2 ON DOCUMENTS (PRODKEY);
CREATE INDEX DOCUMENTS_IDX3 ON DOCUMENTS (TRAN_CODE, TRAN_NO);
CREATE INDEX SCHEDULER_IDX1 ON SCHEDULER (ACID);
CREATE INDEX SCHEDULER_IDX2 ON SCHEDULER (USERID);
CREATE INDEX SCHEDULER_IDX3 ON SCHEDULER (DOC_ID, USERID);
CREATE INDEX MAP_TABLES_IDX1 ON MAP_TABLES (TABLE_NAME);
CREATE INDEX MAP_FIELDS_IDX1 ON MAP_FIELDS (FIELD_NAME);
CREATE INDEX TRANSLOG_IDX1 ON TRANSLOG (TRAN_DATE);
COMMIT;

/* ====================================================================================================
   6. Triggers
   ==================================================================================================== */

SET TERM ^ ;

/* Ledger triggers. ACBALANCE moves only by relative additions to the posting transaction's own balance
   parts (PROC_ACBALANCE_ADD), so concurrent postings to one account neither overwrite nor wait for each
   other. Signed net = AMOUNT - DISC_AMOUNT, positive for "D", negative
   for anything else. A cancelled voucher ("C") counts nothing; its open items stay. Open-item serial of a
   header: 1 for an opening balance (code 0), else 1000 - code; a line's item takes the line's serial. */

CREATE TRIGGER TRIG_TRANHEAD_INSERT FOR TRANHEAD ACTIVE BEFORE INSERT POSITION 0
AS
DECLARE VARIABLE LAC VARCHAR(8);
DECLARE VARIABLE LNET DOUBLE PRECISION;
DECLARE VARIABLE LFC DOUBLE PRECISION;
DECLARE VARIABLE LINES DOUBLE PRECISION = 0;
BEGIN
  /* A header written before its number is claimed holds a stand-in of its own (the highest integer
     minus its key): a NULL would be the same key, year and code, of every other header waiting for its
     number, so each new voucher of the code waited in the unique index for the others' commits, and one
     that waited longer than the lock timeout failed as a duplicate. The stand-in sorts just after the
     code's numbers, so it and the number claimed for it lie on one leaf of that index. */
  IF (NEW.VOUCHER_NO IS NULL) THEN NEW.VOUCHER_NO = 2147483647 - NEW.TRAN_NO;
  IF (NEW.TRAN_STATUS IS DISTINCT FROM 'C') THEN
  BEGIN
    EXECUTE PROCEDURE PROC_ACBALANCE_ADD(NEW.FIN_YR_CODE, NEW.AC_CODE, NEW.TRAN_CODE,
      IIF(NEW.DR_CR = 'D', 1, -1) * (COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0)));
    /* Lines written before their header found no year and posted nothing: post them now, so the
       balances never depend on the order in which a voucher's rows arrive. Their net in the voucher's
       currency is what the header discount is weighed against. */
    FOR SELECT AC_CODE, IIF(DR_CR = 'D', 1, -1) * (COALESCE(AMOUNT, 0) - COALESCE(DISC_AMOUNT, 0)),
               IIF(DR_CR = 'D', 1, -1) * (COALESCE(FC_AMOUNT, 0) - COALESCE(DISC_FC_AMOUNT, 0))
        FROM TRANDET WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO
        INTO :LAC, :LNET, :LFC
    DO
    BEGIN
      IF (LAC IS NOT NULL) THEN
        EXECUTE PROCEDURE PROC_ACBALANCE_ADD(NEW.FIN_YR_CODE, LAC, NEW.TRAN_CODE, LNET);
      LINES = LINES + LFC;
    END
    IF (COALESCE(NEW.DISC_FC_AMOUNT, 0) <> 0) THEN
      EXECUTE PROCEDURE PROC_HEADDISC_POST(NEW.TRAN_CODE, NEW.FIN_YR_CODE, NEW.DR_CR, NEW.FC_AMOUNT,
        NEW.DISC_FC_AMOUNT, NEW.CONV_RATE, LINES, 1);
  END
END^

CREATE TRIGGER TRIG_TRANHEAD_UPDATE FOR TRANHEAD ACTIVE BEFORE UPDATE POSITION 0
AS
DECLARE VARIABLE NOLD DOUBLE PRECISION;
DECLARE VARIABLE NNEW DOUBLE PRECISION;
DECLARE VARIABLE OLDACTIVE BOOLEAN;
DECLARE VARIABLE NEWACTIVE BOOLEAN;
DECLARE VARIABLE LAC VARCHAR(8);
DECLARE VARIABLE LNET DOUBLE PRECISION;
DECLARE VARIABLE OSER SMALLINT;
DECLARE VARIABLE NSER SMALLINT;
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_NUMBER_STAMP') = '1') THEN EXIT;
  NOLD = IIF(OLD.DR_CR = 'D', 1, -1) * (COALESCE(OLD.AMOUNT, 0) - COALESCE(OLD.DISC_AMOUNT, 0));
  NNEW = IIF(NEW.DR_CR = 'D', 1, -1) * (COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0));
  OLDACTIVE = OLD.TRAN_STATUS IS DISTINCT FROM 'C';
  NEWACTIVE = NEW.TRAN_STATUS IS DISTINCT FROM 'C';

  /* Header side. */
  IF (OLDACTIVE AND NEWACTIVE AND OLD.AC_CODE IS NOT DISTINCT FROM NEW.AC_CODE
      AND OLD.FIN_YR_CODE IS NOT DISTINCT FROM NEW.FIN_YR_CODE
      AND IIF(OLD.TRAN_CODE = 0, 0, 1) = IIF(NEW.TRAN_CODE = 0, 0, 1)) THEN
  BEGIN
    IF (NNEW <> NOLD) THEN
      EXECUTE PROCEDURE PROC_ACBALANCE_ADD(NEW.FIN_YR_CODE, NEW.AC_CODE, NEW.TRAN_CODE, NNEW - NOLD);
  END
  ELSE
  BEGIN
    IF (OLDACTIVE) THEN
      EXECUTE PROCEDURE PROC_ACBALANCE_ADD(OLD.FIN_YR_CODE, OLD.AC_CODE, OLD.TRAN_CODE, -NOLD);
    IF (NEWACTIVE) THEN
      EXECUTE PROCEDURE PROC_ACBALANCE_ADD(NEW.FIN_YR_CODE, NEW.AC_CODE, NEW.TRAN_CODE, NNEW);
  END

  /* Lines: they count under the header's year and status. Cancelling takes them out once; a year change
     of an active voucher moves them with it. */
  IF (OLDACTIVE IS DISTINCT FROM NEWACTIVE
      OR (OLDACTIVE AND OLD.FIN_YR_CODE IS DISTINCT FROM NEW.FIN_YR_CODE)) THEN
    FOR SELECT AC_CODE, IIF(DR_CR = 'D', 1, -1) * (COALESCE(AMOUNT, 0) - COALESCE(DISC_AMOUNT, 0))
        FROM TRANDET WHERE TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.TRAN_NO AND AC_CODE IS NOT NULL
        INTO :LAC, :LNET
    DO
    BEGIN
      IF (OLDACTIVE) THEN
        EXECUTE PROCEDURE PROC_ACBALANCE_ADD(OLD.FIN_YR_CODE, LAC, OLD.TRAN_CODE, -LNET);
      IF (NEWACTIVE) THEN
        EXECUTE PROCEDURE PROC_ACBALANCE_ADD(NEW.FIN_YR_CODE, LAC, OLD.TRAN_CODE, LNET);
    END

  /* Open item of the header. */
  OSER = IIF(OLD.TRAN_CODE = 0, 1, 1000 - OLD.TRAN_CODE);
  NSER = IIF(NEW.TRAN_CODE = 0, 1, 1000 - NEW.TRAN_CODE);
  IF (OLD.TRAN_CODE <> NEW.TRAN_CODE OR OLD.TRAN_NO <> NEW.TRAN_NO) THEN
    DELETE FROM UNALLOC WHERE TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.TRAN_NO AND SERIAL_NO = :OSER;
  IF (EXISTS (SELECT 1 FROM ACMASTER WHERE AC_CODE = NEW.AC_CODE AND BILL_ALLOCATION = 'Y')) THEN
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM UNALLOC WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO
                    AND SERIAL_NO = :NSER)) THEN
      INSERT INTO UNALLOC (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, BAL_AMOUNT,
                           BAL_FC_AMOUNT, BAL_DR_CR, ALLOC_TAG, TRAN_DATE)
      VALUES (NEW.TRAN_CODE, NEW.TRAN_NO, :NSER, NEW.AC_CODE,
              COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0),
              COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0), NEW.DR_CR,
              COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0),
              COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0), NEW.DR_CR, 'N', NEW.VOUCHER_DATE);
    ELSE IF (NEWACTIVE) THEN
      UPDATE UNALLOC SET
        AC_CODE = NEW.AC_CODE,
        AMOUNT = AMOUNT + (COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0))
                        - (COALESCE(OLD.AMOUNT, 0) - COALESCE(OLD.DISC_AMOUNT, 0)),
        BAL_AMOUNT = BAL_AMOUNT + (COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0))
                                - (COALESCE(OLD.AMOUNT, 0) - COALESCE(OLD.DISC_AMOUNT, 0)),
        FC_AMOUNT = FC_AMOUNT + (COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0))
                              - (COALESCE(OLD.FC_AMOUNT, 0) - COALESCE(OLD.DISC_FC_AMOUNT, 0)),
        BAL_FC_AMOUNT = BAL_FC_AMOUNT + (COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0))
                                      - (COALESCE(OLD.FC_AMOUNT, 0) - COALESCE(OLD.DISC_FC_AMOUNT, 0)),
        DR_CR = NEW.DR_CR,
        BAL_DR_CR = NEW.DR_CR,
        TRAN_DATE = NEW.VOUCHER_DATE
      WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO AND SERIAL_NO = :NSER;
  END
  ELSE
    DELETE FROM UNALLOC WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO AND SERIAL_NO = :NSER;
END^

CREATE TRIGGER TRIG_TRANHEAD_DELETE FOR TRANHEAD ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  IF (OLD.TRAN_STATUS IS DISTINCT FROM 'C') THEN
    EXECUTE PROCEDURE PROC_ACBALANCE_ADD(OLD.FIN_YR_CODE, OLD.AC_CODE, OLD.TRAN_CODE,
      -IIF(OLD.DR_CR = 'D', 1, -1) * (COALESCE(OLD.AMOUNT, 0) - COALESCE(OLD.DISC_AMOUNT, 0)));
  DELETE FROM UNALLOC WHERE TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.TRAN_NO
                        AND SERIAL_NO = IIF(OLD.TRAN_CODE = 0, 1, 1000 - OLD.TRAN_CODE);
  /* The header row still exists here, so each line's delete trigger finds its year and status. */
  DELETE FROM TRANDET WHERE TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.TRAN_NO;
END^

CREATE TRIGGER TRIG_TRANDET_INSERT FOR TRANDET ACTIVE BEFORE INSERT POSITION 0
AS
DECLARE VARIABLE Y INTEGER;
DECLARE VARIABLE VDATE TIMESTAMP;
DECLARE VARIABLE STATUS VARCHAR(1);
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE FOUND BOOLEAN = FALSE;
BEGIN
  SELECT FIN_YR_CODE, VOUCHER_DATE, TRAN_STATUS, DISC_FC_AMOUNT, TRUE FROM TRANHEAD
  WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO
  INTO :Y, :VDATE, :STATUS, :DISC, :FOUND;
  IF (COALESCE(DISC, 0) <> 0) THEN
  BEGIN
    EXECUTE PROCEDURE PROC_HEADDISC_ADD(NEW.TRAN_CODE, NEW.TRAN_NO, -1);
    EXECUTE PROCEDURE PROC_HEADDISC_ADD(NEW.TRAN_CODE, NEW.TRAN_NO, 1,
      IIF(NEW.DR_CR = 'D', 1, -1) * (COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0)));
  END
  IF (NEW.AC_CODE IS NULL) THEN EXIT;
  IF (FOUND AND STATUS IS DISTINCT FROM 'C') THEN
    EXECUTE PROCEDURE PROC_ACBALANCE_ADD(Y, NEW.AC_CODE, NEW.TRAN_CODE,
      IIF(NEW.DR_CR = 'D', 1, -1) * (COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0)));
  IF (EXISTS (SELECT 1 FROM ACMASTER WHERE AC_CODE = NEW.AC_CODE AND BILL_ALLOCATION = 'Y')) THEN
    INSERT INTO UNALLOC (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, BAL_AMOUNT,
                         BAL_FC_AMOUNT, BAL_DR_CR, ALLOC_TAG, TRAN_DATE)
    VALUES (NEW.TRAN_CODE, NEW.TRAN_NO, NEW.SERIAL_NO, NEW.AC_CODE,
            COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0),
            COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0), NEW.DR_CR,
            COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0),
            COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0), NEW.DR_CR, 'N', :VDATE);
END^

CREATE TRIGGER TRIG_TRANDET_UPDATE FOR TRANDET ACTIVE BEFORE UPDATE POSITION 0
AS
DECLARE VARIABLE NOLD DOUBLE PRECISION;
DECLARE VARIABLE NNEW DOUBLE PRECISION;
DECLARE VARIABLE Y INTEGER;
DECLARE VARIABLE VDATE TIMESTAMP;
DECLARE VARIABLE STATUS VARCHAR(1);
DECLARE VARIABLE FOUND BOOLEAN = FALSE;
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE OY INTEGER;
DECLARE VARIABLE OSTATUS VARCHAR(1);
DECLARE VARIABLE ODISC DOUBLE PRECISION;
DECLARE VARIABLE OFOUND BOOLEAN = FALSE;
DECLARE VARIABLE FCOLD DOUBLE PRECISION;
DECLARE VARIABLE FCNEW DOUBLE PRECISION;
BEGIN
  NOLD = IIF(OLD.DR_CR = 'D', 1, -1) * (COALESCE(OLD.AMOUNT, 0) - COALESCE(OLD.DISC_AMOUNT, 0));
  NNEW = IIF(NEW.DR_CR = 'D', 1, -1) * (COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0));
  FCOLD = IIF(OLD.DR_CR = 'D', 1, -1) * (COALESCE(OLD.FC_AMOUNT, 0) - COALESCE(OLD.DISC_FC_AMOUNT, 0));
  FCNEW = IIF(NEW.DR_CR = 'D', 1, -1) * (COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0));
  SELECT FIN_YR_CODE, VOUCHER_DATE, TRAN_STATUS, DISC_FC_AMOUNT, TRUE FROM TRANHEAD
  WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO
  INTO :Y, :VDATE, :STATUS, :DISC, :FOUND;
  IF (OLD.TRAN_CODE = NEW.TRAN_CODE AND OLD.TRAN_NO = NEW.TRAN_NO) THEN
  BEGIN
    OY = Y; OSTATUS = STATUS; OFOUND = FOUND; ODISC = DISC;
    IF (COALESCE(DISC, 0) <> 0 AND FCNEW <> FCOLD) THEN
    BEGIN
      EXECUTE PROCEDURE PROC_HEADDISC_ADD(NEW.TRAN_CODE, NEW.TRAN_NO, -1);
      EXECUTE PROCEDURE PROC_HEADDISC_ADD(NEW.TRAN_CODE, NEW.TRAN_NO, 1, FCNEW - FCOLD);
    END
  END
  ELSE
  BEGIN
    SELECT FIN_YR_CODE, TRAN_STATUS, DISC_FC_AMOUNT, TRUE FROM TRANHEAD
    WHERE TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.TRAN_NO
    INTO :OY, :OSTATUS, :ODISC, :OFOUND;
    IF (COALESCE(ODISC, 0) <> 0) THEN
    BEGIN
      EXECUTE PROCEDURE PROC_HEADDISC_ADD(OLD.TRAN_CODE, OLD.TRAN_NO, -1);
      EXECUTE PROCEDURE PROC_HEADDISC_ADD(OLD.TRAN_CODE, OLD.TRAN_NO, 1, -FCOLD);
    END
    IF (COALESCE(DISC, 0) <> 0) THEN
    BEGIN
      EXECUTE PROCEDURE PROC_HEADDISC_ADD(NEW.TRAN_CODE, NEW.TRAN_NO, -1);
      EXECUTE PROCEDURE PROC_HEADDISC_ADD(NEW.TRAN_CODE, NEW.TRAN_NO, 1, FCNEW);
    END
  END

  IF (OFOUND AND FOUND AND OSTATUS IS DISTINCT FROM 'C' AND STATUS IS DISTINCT FROM 'C'
      AND OY IS NOT DISTINCT FROM Y AND OLD.AC_CODE IS NOT DISTINCT FROM NEW.AC_CODE
      AND IIF(OLD.TRAN_CODE = 0, 0, 1) = IIF(NEW.TRAN_CODE = 0, 0, 1)) THEN
  BEGIN
    IF (NEW.AC_CODE IS NOT NULL AND NNEW <> NOLD) THEN
      EXECUTE PROCEDURE PROC_ACBALANCE_ADD(Y, NEW.AC_CODE, NEW.TRAN_CODE, NNEW - NOLD);
  END
  ELSE
  BEGIN
    IF (OFOUND AND OSTATUS IS DISTINCT FROM 'C' AND OLD.AC_CODE IS NOT NULL) THEN
      EXECUTE PROCEDURE PROC_ACBALANCE_ADD(OY, OLD.AC_CODE, OLD.TRAN_CODE, -NOLD);
    IF (FOUND AND STATUS IS DISTINCT FROM 'C' AND NEW.AC_CODE IS NOT NULL) THEN
      EXECUTE PROCEDURE PROC_ACBALANCE_ADD(Y, NEW.AC_CODE, NEW.TRAN_CODE, NNEW);
  END

  IF (OLD.TRAN_CODE <> NEW.TRAN_CODE OR OLD.TRAN_NO <> NEW.TRAN_NO OR OLD.SERIAL_NO <> NEW.SERIAL_NO) THEN
    DELETE FROM UNALLOC WHERE TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.TRAN_NO AND SERIAL_NO = OLD.SERIAL_NO;
  IF (EXISTS (SELECT 1 FROM ACMASTER WHERE AC_CODE = NEW.AC_CODE AND BILL_ALLOCATION = 'Y')) THEN
  BEGIN
    UPDATE UNALLOC SET
      AC_CODE = NEW.AC_CODE,
      AMOUNT = AMOUNT + (COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0))
                      - (COALESCE(OLD.AMOUNT, 0) - COALESCE(OLD.DISC_AMOUNT, 0)),
      BAL_AMOUNT = BAL_AMOUNT + (COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0))
                              - (COALESCE(OLD.AMOUNT, 0) - COALESCE(OLD.DISC_AMOUNT, 0)),
      FC_AMOUNT = FC_AMOUNT + (COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0))
                            - (COALESCE(OLD.FC_AMOUNT, 0) - COALESCE(OLD.DISC_FC_AMOUNT, 0)),
      BAL_FC_AMOUNT = BAL_FC_AMOUNT + (COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0))
                                    - (COALESCE(OLD.FC_AMOUNT, 0) - COALESCE(OLD.DISC_FC_AMOUNT, 0)),
      DR_CR = NEW.DR_CR,
      BAL_DR_CR = NEW.DR_CR,
      TRAN_DATE = :VDATE
    WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO AND SERIAL_NO = NEW.SERIAL_NO;
    IF (ROW_COUNT = 0) THEN
      INSERT INTO UNALLOC (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, BAL_AMOUNT,
                           BAL_FC_AMOUNT, BAL_DR_CR, ALLOC_TAG, TRAN_DATE)
      VALUES (NEW.TRAN_CODE, NEW.TRAN_NO, NEW.SERIAL_NO, NEW.AC_CODE,
              COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0),
              COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0), NEW.DR_CR,
              COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0),
              COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0), NEW.DR_CR, 'N', :VDATE);
  END
  ELSE
    DELETE FROM UNALLOC WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO AND SERIAL_NO = NEW.SERIAL_NO;
END^

CREATE TRIGGER TRIG_TRANDET_DELETE FOR TRANDET ACTIVE BEFORE DELETE POSITION 0
AS
DECLARE VARIABLE Y INTEGER;
DECLARE VARIABLE STATUS VARCHAR(1);
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE FOUND BOOLEAN = FALSE;
BEGIN
  SELECT FIN_YR_CODE, TRAN_STATUS, DISC_FC_AMOUNT, TRUE FROM TRANHEAD
  WHERE TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.TRAN_NO
  INTO :Y, :STATUS, :DISC, :FOUND;
  IF (COALESCE(DISC, 0) <> 0) THEN
  BEGIN
    EXECUTE PROCEDURE PROC_HEADDISC_ADD(OLD.TRAN_CODE, OLD.TRAN_NO, -1);
    EXECUTE PROCEDURE PROC_HEADDISC_ADD(OLD.TRAN_CODE, OLD.TRAN_NO, 1,
      -IIF(OLD.DR_CR = 'D', 1, -1) * (COALESCE(OLD.FC_AMOUNT, 0) - COALESCE(OLD.DISC_FC_AMOUNT, 0)));
  END
  IF (OLD.AC_CODE IS NOT NULL AND FOUND AND STATUS IS DISTINCT FROM 'C') THEN
    EXECUTE PROCEDURE PROC_ACBALANCE_ADD(Y, OLD.AC_CODE, OLD.TRAN_CODE,
      -IIF(OLD.DR_CR = 'D', 1, -1) * (COALESCE(OLD.AMOUNT, 0) - COALESCE(OLD.DISC_AMOUNT, 0)));
  DELETE FROM UNALLOC WHERE TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.TRAN_NO AND SERIAL_NO = OLD.SERIAL_NO;
END^

/* A header discount that no line of its voucher carries is a debit of the sales-discount account (a
   debit-side header) or a credit of the purchase-discount account (a credit-side header), as the reports
   count it. What the voucher posts there is worked out from its rows as they stand: taken away before a
   header changes and added again after, so the balance follows whatever order the rows arrive, change or
   go in. A new header posts it in its insert trigger, and a line's trigger moves it by what the line
   changes, only on a voucher whose header carries a discount (PROC_HEADDISC_ADD). */
CREATE TRIGGER TRIG_TRANHEAD_DISC_BEFORE FOR TRANHEAD ACTIVE BEFORE UPDATE OR DELETE POSITION 1
AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_NUMBER_STAMP') = '1') THEN EXIT;
  EXECUTE PROCEDURE PROC_HEADDISC_ADD(OLD.TRAN_CODE, OLD.TRAN_NO, -1);
END^

CREATE TRIGGER TRIG_TRANHEAD_DISC_AFTER FOR TRANHEAD ACTIVE AFTER UPDATE POSITION 1
AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_NUMBER_STAMP') = '1') THEN EXIT;
  EXECUTE PROCEDURE PROC_HEADDISC_ADD(NEW.TRAN_CODE, NEW.TRAN_NO, 1);
END^

/* A post-dated cheque counts where its receipt or payment counts: cancelling or deleting the voucher it was
   posted to puts the cheque back among the waiting ones, and a cancelled voucher made active again takes
   the cheques that still wait for it. A cheque put back keeps the voucher it was last posted to, so the
   voucher finds it; a posting elsewhere writes its own. */
CREATE TRIGGER TRIG_TRANHEAD_PDC FOR TRANHEAD ACTIVE AFTER UPDATE OR DELETE POSITION 2
AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_NUMBER_STAMP') = '1') THEN EXIT;
  IF (DELETING) THEN
    UPDATE PDDET SET POSTED = 'N', POSTED_TR_CODE = NULL, POSTED_TR_NO = NULL
    WHERE POSTED_TR_CODE = OLD.TRAN_CODE AND POSTED_TR_NO = OLD.TRAN_NO;
  ELSE IF (OLD.TRAN_STATUS IS DISTINCT FROM 'C' AND NEW.TRAN_STATUS = 'C') THEN
    UPDATE PDDET SET POSTED = 'N'
    WHERE POSTED_TR_CODE = OLD.TRAN_CODE AND POSTED_TR_NO = OLD.TRAN_NO AND POSTED = 'Y';
  ELSE IF (OLD.TRAN_STATUS = 'C' AND NEW.TRAN_STATUS IS DISTINCT FROM 'C') THEN
    UPDATE PDDET SET POSTED = 'Y'
    WHERE POSTED_TR_CODE = NEW.TRAN_CODE AND POSTED_TR_NO = NEW.TRAN_NO AND POSTED = 'N';
END^

/* Every party has its account row, bill-allocated. On a change the columns that the party screen and the
   chart of accounts own (ACNO, ACTIVEACC, TAX_CODE, CURRENCY_CODE) are kept. */
/* Writes to ACBALANCE itself (opening balances, the deletion of a party's account) become parts: an
   insert adds its figures (its row is there even when they are zero), an update the difference it makes,
   a delete removes every part of the account and year. */
CREATE TRIGGER TRIG_ACBALANCE_INSERT FOR ACBALANCE ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_ACBALANCE_ADD(NEW.FIN_YR_CODE, NEW.AC_CODE, 0, COALESCE(NEW.OP_AMOUNT, 0), TRUE);
  EXECUTE PROCEDURE PROC_ACBALANCE_ADD(NEW.FIN_YR_CODE, NEW.AC_CODE, 1, COALESCE(NEW.CUR_AMOUNT, 0));
END^

CREATE TRIGGER TRIG_ACBALANCE_UPDATE FOR ACBALANCE ACTIVE BEFORE UPDATE POSITION 0
AS
BEGIN
  IF (NEW.FIN_YR_CODE IS DISTINCT FROM OLD.FIN_YR_CODE OR NEW.AC_CODE IS DISTINCT FROM OLD.AC_CODE) THEN
  BEGIN
    DELETE FROM ACBALANCE_PART WHERE AC_CODE = OLD.AC_CODE AND FIN_YR_CODE = OLD.FIN_YR_CODE;
    EXECUTE PROCEDURE PROC_ACBALANCE_ADD(NEW.FIN_YR_CODE, NEW.AC_CODE, 0, COALESCE(NEW.OP_AMOUNT, 0), TRUE);
    EXECUTE PROCEDURE PROC_ACBALANCE_ADD(NEW.FIN_YR_CODE, NEW.AC_CODE, 1, COALESCE(NEW.CUR_AMOUNT, 0));
  END
  ELSE
  BEGIN
    EXECUTE PROCEDURE PROC_ACBALANCE_ADD(NEW.FIN_YR_CODE, NEW.AC_CODE, 0,
      COALESCE(NEW.OP_AMOUNT, 0) - COALESCE(OLD.OP_AMOUNT, 0));
    EXECUTE PROCEDURE PROC_ACBALANCE_ADD(NEW.FIN_YR_CODE, NEW.AC_CODE, 1,
      COALESCE(NEW.CUR_AMOUNT, 0) - COALESCE(OLD.CUR_AMOUNT, 0));
  END
END^

CREATE TRIGGER TRIG_ACBALANCE_DELETE FOR ACBALANCE ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM ACBALANCE_PART WHERE AC_CODE = OLD.AC_CODE AND FIN_YR_CODE = OLD.FIN_YR_CODE;
END^

CREATE TRIGGER TRIG_PARTYMAS_UPDATE FOR PARTYMAS ACTIVE AFTER INSERT OR UPDATE POSITION 0
AS
BEGIN
  UPDATE ACMASTER SET AC_NAME = NEW.AC_NAME, PARENT_CODE = NEW.PARENT_CODE, PREFIX = NEW.PREFIX,
                      BILL_ALLOCATION = 'Y', MAX_LIMIT = 'N', MODIFIEDON = CURRENT_TIMESTAMP
  WHERE AC_CODE = NEW.AC_CODE;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, PREFIX, BILL_ALLOCATION, MAX_LIMIT, ACNO, ACTIVEACC,
                          MODIFIEDON, TAX_CODE, CURRENCY_CODE)
    VALUES (NEW.AC_CODE, NEW.AC_NAME, NEW.PARENT_CODE, NEW.PREFIX, 'Y', 'N', NULL, 1, CURRENT_TIMESTAMP,
            NULL, NULL);
END^

/* Allocations: the items an allocation names count what is open of them again (TRIG_UNALLOC_UPDATE), after
   the allocation is written, so that it counts. PROC_FIX_ALLOC switches these three off for its own
   transaction through the context variable MV_ALLOC_TRIGGERS_OFF (system tables are read-only). */
CREATE TRIGGER TRIG_BILLALLO_INSERT FOR BILLALLO ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_ALLOC_TRIGGERS_OFF') = '1') THEN EXIT;
  UPDATE UNALLOC SET TRAN_DATE = TRAN_DATE
  WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO AND SERIAL_NO = NEW.SERIAL_NO;
  UPDATE UNALLOC SET TRAN_DATE = TRAN_DATE
  WHERE TRAN_CODE = NEW.ALLOC_TRAN_CODE AND TRAN_NO = NEW.ALLOC_TRAN_NO AND SERIAL_NO = NEW.ALLOC_SERIAL_NO;
END^

CREATE TRIGGER TRIG_BILLALLO_UPDATE FOR BILLALLO ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_ALLOC_TRIGGERS_OFF') = '1') THEN EXIT;
  UPDATE UNALLOC SET TRAN_DATE = TRAN_DATE
  WHERE (TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.TRAN_NO AND SERIAL_NO = OLD.SERIAL_NO)
     OR (TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO AND SERIAL_NO = NEW.SERIAL_NO)
     OR (TRAN_CODE = OLD.ALLOC_TRAN_CODE AND TRAN_NO = OLD.ALLOC_TRAN_NO AND SERIAL_NO = OLD.ALLOC_SERIAL_NO)
     OR (TRAN_CODE = NEW.ALLOC_TRAN_CODE AND TRAN_NO = NEW.ALLOC_TRAN_NO AND SERIAL_NO = NEW.ALLOC_SERIAL_NO);
END^

CREATE TRIGGER TRIG_BILLALLO_DELETE FOR BILLALLO ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_ALLOC_TRIGGERS_OFF') = '1') THEN EXIT;
  UPDATE UNALLOC SET TRAN_DATE = TRAN_DATE
  WHERE TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.TRAN_NO AND SERIAL_NO = OLD.SERIAL_NO;
  UPDATE UNALLOC SET TRAN_DATE = TRAN_DATE
  WHERE TRAN_CODE = OLD.ALLOC_TRAN_CODE AND TRAN_NO = OLD.ALLOC_TRAN_NO AND SERIAL_NO = OLD.ALLOC_SERIAL_NO;
END^

/* An allocating line's exchange difference written: its open item counts it. */
CREATE TRIGGER TRIG_EXCH_DIFF_OPENITEMS FOR EXCH_DIFF ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (DELETING OR UPDATING) THEN
    UPDATE UNALLOC SET TRAN_DATE = TRAN_DATE
    WHERE TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.TRAN_NO AND SERIAL_NO = OLD.SERIAL_NO;
  IF (INSERTING OR UPDATING) THEN
    UPDATE UNALLOC SET TRAN_DATE = TRAN_DATE
    WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO AND SERIAL_NO = NEW.SERIAL_NO;
END^

/* Every open item holds, whatever a writer supplied, what is still open of it, its side and its settled
   tag; its date is the writer's. What is still open is its amount less what the allocations of vouchers
   that count (in the ledger and not cancelled) applied to it from either side, in base currency and in the
   item's own currency. An allocation made from the item's line takes off its foreign amount (the allocating voucher's
   currency is the line's); one made against the item takes off the same when the two vouchers share a
   currency, and otherwise its base amount at the allocation's rate, in the item's decimals. Each balance
   stays between 0 and its amount (a residue below half of the fourth decimal is 0: repeated double
   subtractions leave 1E-17), and an item settled in one currency is settled in both, what is left being
   the exchange difference. The exchange difference of an allocating line (EXCH_DIFF: what the items it
   settled, each at its own rate, exceed its share at its own rate by) is part of its settlement: it is
   taken back onto the line's base balance, and the entry its journal makes on the account is no open
   item of its own. */
CREATE TRIGGER TRIG_UNALLOC_UPDATE FOR UNALLOC ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
DECLARE VARIABLE BAL DOUBLE PRECISION;
DECLARE VARIABLE BALFC DOUBLE PRECISION;
DECLARE VARIABLE CUR VARCHAR(4);
DECLARE VARIABLE R INTEGER;
DECLARE VARIABLE D INTEGER;
DECLARE VARIABLE OWN DOUBLE PRECISION;
DECLARE VARIABLE OWNFC DOUBLE PRECISION;
DECLARE VARIABLE AGAINST DOUBLE PRECISION;
DECLARE VARIABLE AGAINSTFC DOUBLE PRECISION;
DECLARE VARIABLE EXD DOUBLE PRECISION;
DECLARE VARIABLE EXJOURNAL BOOLEAN = FALSE;
BEGIN
  SELECT CURRENCY_CODE, TRAN_CODE = 19 AND MODULECODE = 'J' AND OP_TRAN_CODE IS NOT NULL FROM TRANHEAD
  WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO INTO :CUR, :EXJOURNAL;
  IF (EXJOURNAL) THEN
  BEGIN
    BAL = 0;
    BALFC = 0;
  END
  ELSE
  BEGIN
    SELECT FIRST 1 C.DECIMALS FROM COMPANY M JOIN CURRENCY C ON C.CURRENCY_CODE = M.BC_CODE INTO :R;
    R = COALESCE(R, 2);
    SELECT DECIMALS FROM CURRENCY WHERE CURRENCY_CODE = :CUR INTO :D;
    D = COALESCE(D, R);
    SELECT COALESCE(SUM(B.APPL_AMOUNT), 0), COALESCE(SUM(B.APPL_FC_AMOUNT), 0) FROM BILLALLO B
    JOIN TRANHEAD H ON H.TRAN_CODE = B.TRAN_CODE AND H.TRAN_NO = B.TRAN_NO
    WHERE B.TRAN_CODE = NEW.TRAN_CODE AND B.TRAN_NO = NEW.TRAN_NO AND B.SERIAL_NO = NEW.SERIAL_NO
      AND B.AC_CODE = NEW.AC_CODE AND B.CONV_FACTOR > 0 AND H.TRAN_STATUS IS DISTINCT FROM 'C'
    PLAN JOIN (B INDEX (BILLALLOPRIMARYKEY), H INDEX (TRANHEADPRIMARYKEY))
    INTO :OWN, :OWNFC;
    SELECT COALESCE(SUM(B.APPL_AMOUNT), 0),
           COALESCE(SUM(IIF(H.CURRENCY_CODE IS NOT DISTINCT FROM :CUR, B.APPL_FC_AMOUNT,
                            ROUND(B.APPL_AMOUNT / B.CONV_FACTOR, :D))), 0)
    FROM BILLALLO B JOIN TRANHEAD H ON H.TRAN_CODE = B.TRAN_CODE AND H.TRAN_NO = B.TRAN_NO
    WHERE B.ALLOC_TRAN_CODE = NEW.TRAN_CODE AND B.ALLOC_TRAN_NO = NEW.TRAN_NO
      AND B.ALLOC_SERIAL_NO = NEW.SERIAL_NO AND B.AC_CODE = NEW.AC_CODE AND B.CONV_FACTOR > 0 AND H.TRAN_STATUS IS DISTINCT FROM 'C'
    PLAN JOIN (B INDEX (BILLALLO_IDX1), H INDEX (TRANHEADPRIMARYKEY))
    INTO :AGAINST, :AGAINSTFC;
    SELECT AMOUNT FROM EXCH_DIFF
    WHERE TRAN_CODE = NEW.TRAN_CODE AND TRAN_NO = NEW.TRAN_NO AND SERIAL_NO = NEW.SERIAL_NO
    PLAN (EXCH_DIFF INDEX (PK_EXCH_DIFF))
    INTO :EXD;
    BAL = ROUND(COALESCE(NEW.AMOUNT, 0) - OWN - AGAINST + COALESCE(EXD, 0), R);
    BALFC = ROUND(COALESCE(NEW.FC_AMOUNT, 0) - OWNFC - AGAINSTFC, D);
    IF (BAL < 0.00005) THEN BAL = 0;
    IF (BALFC < 0.00005) THEN BALFC = 0;
    IF (BAL > NEW.AMOUNT) THEN BAL = NEW.AMOUNT;
    IF (BALFC > NEW.FC_AMOUNT) THEN BALFC = NEW.FC_AMOUNT;
    IF (BALFC = 0 AND COALESCE(NEW.FC_AMOUNT, 0) <> 0) THEN BAL = 0;
    IF (BAL = 0 AND COALESCE(NEW.AMOUNT, 0) <> 0) THEN BALFC = 0;
  END
  NEW.BAL_AMOUNT = BAL;
  NEW.BAL_FC_AMOUNT = BALFC;
  NEW.BAL_DR_CR = NEW.DR_CR;
  NEW.ALLOC_TAG = IIF(NEW.BAL_AMOUNT = 0.0, 'Y', 'N');
END^

/* A voucher written, changed in status or currency, or deleted: its open items and those its allocations
   settle count again, after the header row is as it now stands. A new header's own item is written here,
   counted once with its header in place; the items of lines written before it, without a date, take its
   date as they are counted. */
CREATE TRIGGER TRIG_TRANHEAD_OPENITEMS FOR TRANHEAD ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 1
AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_NUMBER_STAMP') = '1') THEN EXIT;
  IF (INSERTING) THEN
  BEGIN
    EXECUTE PROCEDURE PROC_UNALLOC_RECOUNT(NEW.TRAN_CODE, NEW.TRAN_NO, NEW.VOUCHER_DATE);
    IF (EXISTS (SELECT 1 FROM ACMASTER WHERE AC_CODE = NEW.AC_CODE AND BILL_ALLOCATION = 'Y')) THEN
      INSERT INTO UNALLOC (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, BAL_AMOUNT,
                           BAL_FC_AMOUNT, BAL_DR_CR, ALLOC_TAG, TRAN_DATE)
      VALUES (NEW.TRAN_CODE, NEW.TRAN_NO, IIF(NEW.TRAN_CODE = 0, 1, 1000 - NEW.TRAN_CODE), NEW.AC_CODE,
              COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0),
              COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0), NEW.DR_CR,
              COALESCE(NEW.AMOUNT, 0) - COALESCE(NEW.DISC_AMOUNT, 0),
              COALESCE(NEW.FC_AMOUNT, 0) - COALESCE(NEW.DISC_FC_AMOUNT, 0), NEW.DR_CR, 'N', NEW.VOUCHER_DATE);
  END
  ELSE IF (DELETING) THEN
    EXECUTE PROCEDURE PROC_UNALLOC_RECOUNT(OLD.TRAN_CODE, OLD.TRAN_NO);
  ELSE IF (OLD.TRAN_STATUS IS DISTINCT FROM NEW.TRAN_STATUS OR OLD.CURRENCY_CODE IS DISTINCT FROM NEW.CURRENCY_CODE
           OR OLD.TRAN_CODE <> NEW.TRAN_CODE OR OLD.TRAN_NO <> NEW.TRAN_NO) THEN
  BEGIN
    EXECUTE PROCEDURE PROC_UNALLOC_RECOUNT(NEW.TRAN_CODE, NEW.TRAN_NO);
    IF (OLD.TRAN_CODE <> NEW.TRAN_CODE OR OLD.TRAN_NO <> NEW.TRAN_NO) THEN
      EXECUTE PROCEDURE PROC_UNALLOC_RECOUNT(OLD.TRAN_CODE, OLD.TRAN_NO);
  END
END^

/* SLKEY is the generator's value plus one (not contiguous), taken here or, by a writer that takes them in
   blocks, beforehand: a generator moved inside a save writes its page and the transaction inventory before
   the save's own pages. TRAN_DATE is always the server's time. The earliest time of the transaction's rows
   written without a number (MV_UNNUMBERED_LOG) is where the claim of the number finds them again on the
   date index (PROC_CLAIM_VOUCHER_NO): the log keeps no index by document. */
CREATE TRIGGER TRANSLOG_INS FOR TRANSLOG ACTIVE BEFORE INSERT POSITION 0
AS
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE SINCE TIMESTAMP;
BEGIN
  IF (NEW.SLKEY IS NULL) THEN
  BEGIN
    K = GEN_ID(TRANSLOGSLKEY, 1);
    NEW.SLKEY = IIF(K IS NULL, 1, K + 1);
  END
  NEW.TRAN_DATE = 'NOW';
  IF (NEW.VOUCHER_NO = 0) THEN
  BEGIN
    SINCE = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_UNNUMBERED_LOG') AS TIMESTAMP);
    IF (SINCE IS NULL OR NEW.TRAN_DATE < SINCE) THEN
      RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_UNNUMBERED_LOG', NEW.TRAN_DATE);
  END
END^

CREATE TRIGGER TEXTFILE_DATA_BI FOR TEXTFILE_DATA ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_TEXTFILE_DATA_ID, 1);
END^

CREATE TRIGGER XLTEMPLATE_BI FOR XLTEMPLATE ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_XLTEMPLATE_ID, 1);
END^

/* The synchronisation log is written without a key. */
CREATE TRIGGER SYNCLOG_BI FOR SYNCLOG ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_SYNCLOG_ID, 1);
END^

SET TERM ; ^

/* ====================================================================================================
   7. Procedure bodies
   ==================================================================================================== */

SET TERM ^ ;

/* Adds AVALUE to the balance of (year, account): OP_AMOUNT for opening balances (code 0), CUR_AMOUNT for
   every other code. Nothing is posted for a zero amount, nor to the account "0" that documents without a
   ledger side carry in their header (journals, point of sale): no save touches a balance row it does not
   move. A header without an account and with an amount is refused (no balance is kept without an
   account), so no amount is ever posted to no account. AEVEN_ZERO (a row written to ACBALANCE itself)
   posts whatever it is given, so the row is there.
   The amount goes to the balance part of (year, account) that belongs to the calling transaction, made on
   its first posting. No other transaction ever writes that row until it is committed and folded, so
   concurrent saves do not wait on one balance row, whatever accounts they share, and cannot deadlock over
   balances. */
CREATE OR ALTER PROCEDURE PROC_ACBALANCE_ADD (AFIN_YR_CODE INTEGER, AAC_CODE VARCHAR(8), ATRAN_CODE SMALLINT,
    AVALUE DOUBLE PRECISION, AEVEN_ZERO BOOLEAN = FALSE)
AS
DECLARE VARIABLE P BIGINT;
DECLARE VARIABLE OP DOUBLE PRECISION;
DECLARE VARIABLE CUR DOUBLE PRECISION;
BEGIN
  IF (NOT AEVEN_ZERO AND (COALESCE(AVALUE, 0) = 0 OR AAC_CODE = '0')) THEN EXIT;
  P = CURRENT_TRANSACTION;
  OP = IIF(ATRAN_CODE = 0, AVALUE, 0);
  CUR = IIF(ATRAN_CODE = 0, 0, AVALUE);
  UPDATE ACBALANCE_PART SET OP_AMOUNT = OP_AMOUNT + :OP, CUR_AMOUNT = CUR_AMOUNT + :CUR
  WHERE AC_CODE = :AAC_CODE AND FIN_YR_CODE = :AFIN_YR_CODE AND PART = :P;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO ACBALANCE_PART (FIN_YR_CODE, AC_CODE, PART, OP_AMOUNT, CUR_AMOUNT)
    VALUES (:AFIN_YR_CODE, :AAC_CODE, :P, :OP, :CUR);
END^

/* Adds ASIGN times what a voucher's header discount posts on a discount account, from its header's code,
   year, side, amount, discount (in the voucher's currency) and rate and its lines' net, ALINES (in the
   voucher's currency, less their discounts, debit positive): the discount at the voucher's rate when the
   voucher is not an opening and none of its lines carries the discount (the header and lines, net of their
   discounts, differ by at least half of it). The caller posts for an active voucher only. */
CREATE OR ALTER PROCEDURE PROC_HEADDISC_POST (ATRAN_CODE SMALLINT, AFIN_YR_CODE INTEGER, ADR_CR VARCHAR(1),
    AFC_AMOUNT DOUBLE PRECISION, ADISC DOUBLE PRECISION, ARATE DOUBLE PRECISION, ALINES DOUBLE PRECISION,
    ASIGN SMALLINT)
AS
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE HNET DOUBLE PRECISION;
DECLARE VARIABLE AC VARCHAR(8);
BEGIN
  DISC = COALESCE(ADISC, 0);
  IF (ATRAN_CODE = 0 OR AFIN_YR_CODE IS NULL OR DISC = 0) THEN EXIT;
  HNET = IIF(ATRAN_CODE IN (5, 7), 0, (COALESCE(AFC_AMOUNT, 0) - DISC) * IIF(ADR_CR = 'D', 1, -1));
  IF (NOT (2 * ABS(HNET + ALINES) > ABS(DISC))) THEN EXIT;
  SELECT FIRST 1 TRIM(IIF(:ADR_CR = 'D', SALES_DISC_ACCODE, PURCH_DISC_ACCODE)) FROM DEFA_AC INTO :AC;
  IF (COALESCE(AC, '') = '') THEN EXIT;
  EXECUTE PROCEDURE PROC_ACBALANCE_ADD(AFIN_YR_CODE, AC, ATRAN_CODE,
    ASIGN * IIF(ADR_CR = 'D', 1, -1) * DISC * ARATE);
END^

/* Adds ASIGN times what the voucher's header discount posts (PROC_HEADDISC_POST) as its rows stand, its
   lines' net moved by AMOVE: a line's trigger weighs the discount against the lines as the change leaves
   them. Nothing for a cancelled voucher or one whose header is not written yet. */
CREATE OR ALTER PROCEDURE PROC_HEADDISC_ADD (ATRAN_CODE SMALLINT, ATRAN_NO INTEGER, ASIGN SMALLINT,
    AMOVE DOUBLE PRECISION = 0)
AS
DECLARE VARIABLE Y INTEGER;
DECLARE VARIABLE SIDE VARCHAR(1);
DECLARE VARIABLE STATUS VARCHAR(1);
DECLARE VARIABLE FC DOUBLE PRECISION;
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE RATE DOUBLE PRECISION;
DECLARE VARIABLE LNET DOUBLE PRECISION;
DECLARE VARIABLE FOUND BOOLEAN = FALSE;
BEGIN
  IF (ATRAN_CODE = 0) THEN EXIT;
  SELECT FIN_YR_CODE, DR_CR, TRAN_STATUS, FC_AMOUNT, DISC_FC_AMOUNT, CONV_RATE, TRUE
  FROM TRANHEAD WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO
  INTO :Y, :SIDE, :STATUS, :FC, :DISC, :RATE, :FOUND;
  IF (NOT FOUND OR Y IS NULL OR STATUS IS NOT DISTINCT FROM 'C' OR COALESCE(DISC, 0) = 0) THEN EXIT;
  SELECT COALESCE(SUM((COALESCE(FC_AMOUNT, 0) - COALESCE(DISC_FC_AMOUNT, 0)) * IIF(DR_CR = 'D', 1, -1)), 0)
  FROM TRANDET WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO
  INTO :LNET;
  EXECUTE PROCEDURE PROC_HEADDISC_POST(ATRAN_CODE, Y, SIDE, FC, DISC, RATE, LNET + AMOVE, ASIGN);
END^

/* Folds every committed part into the resting row of its account and year (PART 0), so ACBALANCE adds
   up few rows. Meant for a transaction of its own that does not wait: two folds meet on the same parts
   and the second fails, leaving them to a later fold. Each part is deleted as it is summed, so a part
   committed meanwhile is never lost nor counted twice; parts of open transactions are not seen. */
CREATE OR ALTER PROCEDURE PROC_ACBALANCE_FOLD
AS
DECLARE VARIABLE Y INTEGER;
DECLARE VARIABLE AC VARCHAR(8);
DECLARE VARIABLE OP DOUBLE PRECISION;
DECLARE VARIABLE CUR DOUBLE PRECISION;
DECLARE VARIABLE POP DOUBLE PRECISION;
DECLARE VARIABLE PCUR DOUBLE PRECISION;
DECLARE VARIABLE N INTEGER;
BEGIN
  FOR SELECT DISTINCT AC_CODE, FIN_YR_CODE FROM ACBALANCE_PART WHERE PART > 0 ORDER BY AC_CODE, FIN_YR_CODE
      INTO :AC, :Y
  DO
  BEGIN
    OP = 0;
    CUR = 0;
    N = 0;
    FOR SELECT OP_AMOUNT, CUR_AMOUNT FROM ACBALANCE_PART
        WHERE AC_CODE = :AC AND FIN_YR_CODE = :Y AND PART <> 0 AND PART <> CURRENT_TRANSACTION
        INTO :POP, :PCUR
        AS CURSOR K
    DO
    BEGIN
      DELETE FROM ACBALANCE_PART WHERE CURRENT OF K;
      OP = OP + POP;
      CUR = CUR + PCUR;
      N = N + 1;
    END
    IF (N > 0) THEN
    BEGIN
      UPDATE ACBALANCE_PART SET OP_AMOUNT = OP_AMOUNT + :OP, CUR_AMOUNT = CUR_AMOUNT + :CUR
      WHERE AC_CODE = :AC AND FIN_YR_CODE = :Y AND PART = 0;
      IF (ROW_COUNT = 0) THEN
        INSERT INTO ACBALANCE_PART (FIN_YR_CODE, AC_CODE, PART, OP_AMOUNT, CUR_AMOUNT)
        VALUES (:Y, :AC, 0, :OP, :CUR);
    END
  END
END^

/* Claims the next number of (year, code) for the calling transaction and gives it to the voucher
   (ATRAN_CODE, ATRAN_NO): to its header and to the log rows written for it in this transaction without a
   number (0). Meant
   as the last statement of a save before its commit: the counter row, which every save of the code and
   year needs, is then held only from here to the commit. A counter row held by another open save is
   waited for; when that save ends its number is out and the next one is claimed, here on the server
   without a word to the client. The waiting ends with the transaction's lock timeout, or after 64 saves
   got there first, with the update conflict. VOUCHER_NO is NULL when the code has no counter row for the
   year yet (nothing is claimed then). */
CREATE OR ALTER PROCEDURE PROC_CLAIM_VOUCHER_NO (AFIN_YR_CODE INTEGER, ATRAN_CODE SMALLINT, ATRAN_NO INTEGER)
RETURNS (VOUCHER_NO INTEGER)
AS
DECLARE VARIABLE TRIES INTEGER = 0;
DECLARE VARIABLE STARTED TIMESTAMP;
DECLARE VARIABLE PATIENCE INTEGER;
DECLARE VARIABLE CLAIMED BOOLEAN = FALSE;
DECLARE VARIABLE SINCE TIMESTAMP;
BEGIN
  STARTED = CAST('NOW' AS TIMESTAMP);
  PATIENCE = 1000 * COALESCE(CAST(RDB$GET_CONTEXT('SYSTEM', 'LOCK_TIMEOUT') AS INTEGER), -1);
  VOUCHER_NO = NULL;
  WHILE (NOT CLAIMED) DO
  BEGIN
    UPDATE TRANNO SET VR_NO = COALESCE(VR_NO, 0) + 1
    WHERE FIN_YR_CODE = :AFIN_YR_CODE AND TRAN_CODE = :ATRAN_CODE
    RETURNING VR_NO INTO :VOUCHER_NO;
    CLAIMED = TRUE;
    /* NO_CUR_REC: under contention the engine can fail the update run again after a conflict with
       "no current record for fetch operation" instead of another conflict; the counter is then as it
       was, and the claim is tried again like any lost race. */
    WHEN GDSCODE UPDATE_CONFLICT, GDSCODE DEADLOCK, GDSCODE LOCK_CONFLICT, GDSCODE NO_CUR_REC DO
    BEGIN
      TRIES = TRIES + 1;
      IF (TRIES > 64 OR (PATIENCE > 0 AND
          DATEDIFF(MILLISECOND FROM STARTED TO CAST('NOW' AS TIMESTAMP)) >= PATIENCE)) THEN
        EXCEPTION;
    END
  END
  IF (VOUCHER_NO IS NOT NULL) THEN
  BEGIN
    /* Only the number of the header changes: the ledger triggers, which do not depend on it, are told
       (MV_NUMBER_STAMP, this transaction only) and have nothing to do while the counter is held. */
    BEGIN
      RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_NUMBER_STAMP', '1');
      UPDATE TRANHEAD SET VOUCHER_NO = :VOUCHER_NO WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO;
      RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_NUMBER_STAMP', NULL);
      WHEN ANY DO
      BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_NUMBER_STAMP', NULL);
        EXCEPTION;
      END
    END
    /* Recurring templates and post-dated cheque vouchers are numbered from the same counters. */
    IF (ATRAN_CODE = 6) THEN
      UPDATE PJHEAD SET VOUCHER_NO = :VOUCHER_NO WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO;
    IF (ATRAN_CODE IN (8, 9)) THEN
      UPDATE PDHEAD SET VOUCHER_NO = :VOUCHER_NO WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO;
    /* The log rows without a number, from the earliest time their insert trigger noted. */
    SINCE = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_UNNUMBERED_LOG') AS TIMESTAMP);
    IF (SINCE IS NOT NULL) THEN
      UPDATE TRANSLOG SET VOUCHER_NO = :VOUCHER_NO
      WHERE TRAN_DATE >= :SINCE AND TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO AND VOUCHER_NO = 0;
  END
END^

/* Writes one log row; LOGGED is its time, from which a look for the row by its attempt key starts. */
CREATE OR ALTER PROCEDURE UPDATETRANSLOG (NPKGCODE VARCHAR(10), NTRAN_CODE SMALLINT, NTRAN_NO INTEGER,
    NTRAN_TYPE VARCHAR(10), NVOUCHER_NO INTEGER, NVOUCHER_DATE TIMESTAMP, NPREV_VOUCHER_DATE TIMESTAMP,
    NHAC_CODE VARCHAR(8), NPREV_HAC_CODE VARCHAR(8), NITEM_TOTAL DOUBLE PRECISION,
    NPREV_ITEM_TOTAL DOUBLE PRECISION, NNET_AMOUNT DOUBLE PRECISION, NPREV_NET_AMOUNT DOUBLE PRECISION,
    NUSERID VARCHAR(20), NREMARKS VARCHAR(50), NATTEMPT_KEY CHAR(32) CHARACTER SET ASCII = NULL,
    NSLKEY INTEGER = NULL)
RETURNS (LOGGED TIMESTAMP)
AS
BEGIN
  INSERT INTO TRANSLOG (PKGCODE, TRAN_CODE, TRAN_NO, TRAN_TYPE, VOUCHER_NO, VOUCHER_DATE, PREV_VOUCHER_DATE,
                        HAC_CODE, PREV_HAC_CODE, ITEM_TOTAL, PREV_ITEM_TOTAL, NET_AMOUNT, PREV_NET_AMOUNT,
                        USERID, REMARKS, ATTEMPT_KEY, SLKEY)
  VALUES (:NPKGCODE, :NTRAN_CODE, :NTRAN_NO, :NTRAN_TYPE, :NVOUCHER_NO, :NVOUCHER_DATE, :NPREV_VOUCHER_DATE,
          :NHAC_CODE, :NPREV_HAC_CODE, :NITEM_TOTAL, :NPREV_ITEM_TOTAL, :NNET_AMOUNT, :NPREV_NET_AMOUNT,
          :NUSERID, :NREMARKS, :NATTEMPT_KEY, :NSLKEY)
  RETURNING TRAN_DATE INTO :LOGGED;
END^

CREATE OR ALTER PROCEDURE PROC_ACAGEING (SUBGROUP_TYPE VARCHAR(1), ASON_DATE DATE)
AS
BEGIN
  EXIT;
END^

/* Rebuilds every open balance from the allocations whose two vouchers still exist. The allocation
   triggers are off while the allocations are cleared (context variable, this transaction only); the
   open-item trigger stays on so every tag follows its reset balance. */
CREATE OR ALTER PROCEDURE PROC_FIX_ALLOC
AS
BEGIN
  DELETE FROM TMPBILLALLO;
  INSERT INTO TMPBILLALLO (TRAN_CODE, TRAN_NO, SERIAL_NO, ALLOC_TRAN_CODE, ALLOC_TRAN_NO, ALLOC_SERIAL_NO,
                           AC_CODE, APPL_AMOUNT, APPL_FC_AMOUNT, CONV_FACTOR, DR_CR)
  SELECT B.TRAN_CODE, B.TRAN_NO, B.SERIAL_NO, B.ALLOC_TRAN_CODE, B.ALLOC_TRAN_NO, B.ALLOC_SERIAL_NO,
         B.AC_CODE, B.APPL_AMOUNT, B.APPL_FC_AMOUNT, B.CONV_FACTOR, B.DR_CR
  FROM BILLALLO B
  WHERE EXISTS (SELECT 1 FROM TRANHEAD H WHERE H.TRAN_CODE = B.TRAN_CODE AND H.TRAN_NO = B.TRAN_NO)
    AND EXISTS (SELECT 1 FROM TRANHEAD H WHERE H.TRAN_CODE = B.ALLOC_TRAN_CODE AND H.TRAN_NO = B.ALLOC_TRAN_NO);
  RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_ALLOC_TRIGGERS_OFF', '1');
  DELETE FROM BILLALLO;
  RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_ALLOC_TRIGGERS_OFF', NULL);
  UPDATE UNALLOC SET BAL_AMOUNT = AMOUNT, BAL_FC_AMOUNT = FC_AMOUNT;
  INSERT INTO BILLALLO (TRAN_CODE, TRAN_NO, SERIAL_NO, ALLOC_TRAN_CODE, ALLOC_TRAN_NO, ALLOC_SERIAL_NO,
                        AC_CODE, APPL_AMOUNT, APPL_FC_AMOUNT, CONV_FACTOR, DR_CR)
  SELECT TRAN_CODE, TRAN_NO, SERIAL_NO, ALLOC_TRAN_CODE, ALLOC_TRAN_NO, ALLOC_SERIAL_NO,
         AC_CODE, APPL_AMOUNT, APPL_FC_AMOUNT, CONV_FACTOR, DR_CR
  FROM TMPBILLALLO;
  DELETE FROM TMPBILLALLO;
END^

/* The open items of one voucher, and those its allocations settle, count again; the voucher's items without
   a date take ADATE. */
CREATE OR ALTER PROCEDURE PROC_UNALLOC_RECOUNT (ACODE SMALLINT, ANO INTEGER, ADATE TIMESTAMP = NULL)
AS
DECLARE VARIABLE C SMALLINT;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE S SMALLINT;
BEGIN
  UPDATE UNALLOC SET TRAN_DATE = COALESCE(TRAN_DATE, :ADATE) WHERE TRAN_CODE = :ACODE AND TRAN_NO = :ANO;
  FOR SELECT DISTINCT ALLOC_TRAN_CODE, ALLOC_TRAN_NO, ALLOC_SERIAL_NO FROM BILLALLO
      WHERE TRAN_CODE = :ACODE AND TRAN_NO = :ANO INTO :C, :N, :S
  DO
    UPDATE UNALLOC SET TRAN_DATE = TRAN_DATE WHERE TRAN_CODE = :C AND TRAN_NO = :N AND SERIAL_NO = :S;
END^

/* Drops the allocations of one account, up to a date, whose allocating or allocated entry is no longer
   in the ledger (VI_LEDGER: active vouchers only). Either side missing drops the rows that name it on
   that side; the delete trigger gives the amounts back to the surviving items. */
CREATE OR ALTER PROCEDURE PROC_BILLALLOC_FIX (AC_CODE VARCHAR(8), TODATE DATE)
AS
DECLARE VARIABLE TC SMALLINT;
DECLARE VARIABLE TN INTEGER;
DECLARE VARIABLE SN SMALLINT;
DECLARE VARIABLE ATC SMALLINT;
DECLARE VARIABLE ATN INTEGER;
DECLARE VARIABLE ASN SMALLINT;
BEGIN
  FOR SELECT B.TRAN_CODE, B.TRAN_NO, B.SERIAL_NO, B.ALLOC_TRAN_CODE, B.ALLOC_TRAN_NO, B.ALLOC_SERIAL_NO
      FROM BILLALLO B
      JOIN TRANHEAD H ON H.TRAN_CODE = B.TRAN_CODE AND H.TRAN_NO = B.TRAN_NO
      JOIN TRANHEAD A ON A.TRAN_CODE = B.ALLOC_TRAN_CODE AND A.TRAN_NO = B.ALLOC_TRAN_NO
      WHERE B.AC_CODE = :AC_CODE AND CAST(H.VOUCHER_DATE AS DATE) <= :TODATE
        AND CAST(A.VOUCHER_DATE AS DATE) <= :TODATE
      ORDER BY B.ALLOC_TRAN_CODE, B.ALLOC_TRAN_NO, B.ALLOC_SERIAL_NO
      INTO :TC, :TN, :SN, :ATC, :ATN, :ASN
  DO
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM VI_LEDGER L WHERE L.AC_CODE = :AC_CODE AND L.TRAN_CODE = :TC
                    AND L.TRAN_NO = :TN AND L.UNALLOCSLNO = :SN)) THEN
      DELETE FROM BILLALLO WHERE TRAN_CODE = :TC AND TRAN_NO = :TN AND SERIAL_NO = :SN;
    IF (NOT EXISTS (SELECT 1 FROM VI_LEDGER L WHERE L.AC_CODE = :AC_CODE AND L.TRAN_CODE = :ATC
                    AND L.TRAN_NO = :ATN AND L.UNALLOCSLNO = :ASN)) THEN
      DELETE FROM BILLALLO WHERE ALLOC_TRAN_CODE = :ATC AND ALLOC_TRAN_NO = :ATN AND ALLOC_SERIAL_NO = :ASN;
  END
END^

/* Rebuilds the balances of every year from the ledger and, with VERIFY_ALLOCATIONS 'Y', every open item
   from the ledger and the allocations, by the rules the ledger triggers keep them by: an entry of a voucher
   that is not cancelled counts AMOUNT - DISC_AMOUNT, debit positive, in its voucher's year, an opening
   (code 0) in OP_AMOUNT and every other code in CUR_AMOUNT, nothing on the account "0"; every entry on a
   bill-allocated account has its open item, less what the allocations of vouchers that are not cancelled
   applied to it from either side (TRIG_UNALLOC_UPDATE, as every write of an item counts it); an item keeps
   the date its allocation gave it, and one without a date takes that of the latest voucher that allocated
   against it. Year 1's openings are rebuilt for the accounts that have opening entries in year 1; balances
   typed in as openings and the openings of later years stay. A balance is written only where the ledger
   says otherwise, as the ledger's exact sum (as the triggers keep it); the others keep their figures.
   The triggers stay on: the caller runs this in a transaction that holds the ledger, allocation and balance
   tables for itself (reserved for protected write), so no save moves them meanwhile. */
CREATE OR ALTER PROCEDURE PROC_ACBALANCE_UPDATE (VERIFY_ALLOCATIONS VARCHAR(1))
AS
DECLARE VARIABLE HALF DOUBLE PRECISION;
DECLARE VARIABLE Y INTEGER;
DECLARE VARIABLE AC VARCHAR(8);
DECLARE VARIABLE OPS DOUBLE PRECISION;
DECLARE VARIABLE CURS DOUBLE PRECISION;
DECLARE VARIABLE HASOP INTEGER;
DECLARE VARIABLE OLDOP DOUBLE PRECISION;
DECLARE VARIABLE OLDCUR DOUBLE PRECISION;
DECLARE VARIABLE NEWOP DOUBLE PRECISION;
DECLARE VARIABLE NEWCUR DOUBLE PRECISION;
BEGIN
  /* A balance is written only where it differs from the ledger's by half of the fourth decimal or more. */
  HALF = 0.00005;

  DELETE FROM BILLALLO WHERE AC_CODE IS NULL;

  /* Every year and account the ledger posts to or a balance part names. */
  FOR SELECT E.Y, E.AC, SUM(IIF(E.C = 0, E.V, 0)), SUM(IIF(E.C = 0, 0, E.V)),
             MAX(IIF(E.C = 0 AND E.Y = 1, 1, 0))
      FROM (SELECT H.FIN_YR_CODE Y, H.AC_CODE AC, H.TRAN_CODE C,
                   IIF(H.DR_CR = 'D', 1, -1) * (COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)) V
            FROM TRANHEAD H
            WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND H.AC_CODE IS NOT NULL AND H.AC_CODE <> '0'
              AND H.FIN_YR_CODE IS NOT NULL
            UNION ALL
            SELECT H.FIN_YR_CODE, D.AC_CODE, D.TRAN_CODE,
                   IIF(D.DR_CR = 'D', 1, -1) * (COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0))
            FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
            WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND D.AC_CODE IS NOT NULL AND D.AC_CODE <> '0'
              AND H.FIN_YR_CODE IS NOT NULL
            UNION ALL
            SELECT H.FIN_YR_CODE, TRIM(IIF(H.DR_CR = 'D', A.SALES_DISC_ACCODE, A.PURCH_DISC_ACCODE)), H.TRAN_CODE,
                   IIF(H.DR_CR = 'D', 1, -1) * H.DISC_FC_AMOUNT * H.CONV_RATE
            FROM TRANHEAD H CROSS JOIN (SELECT FIRST 1 SALES_DISC_ACCODE, PURCH_DISC_ACCODE FROM DEFA_AC) A
            WHERE H.TRAN_STATUS IS DISTINCT FROM 'C' AND H.TRAN_CODE <> 0 AND H.FIN_YR_CODE IS NOT NULL
              AND COALESCE(H.DISC_FC_AMOUNT, 0) <> 0
              AND COALESCE(TRIM(IIF(H.DR_CR = 'D', A.SALES_DISC_ACCODE, A.PURCH_DISC_ACCODE)), '') <> ''
              AND 2 * ABS(IIF(H.TRAN_CODE IN (5, 7), 0, (COALESCE(H.FC_AMOUNT, 0) - COALESCE(H.DISC_FC_AMOUNT, 0))
                                                        * IIF(H.DR_CR = 'D', 1, -1))
                          + COALESCE((SELECT SUM((COALESCE(L.FC_AMOUNT, 0) - COALESCE(L.DISC_FC_AMOUNT, 0))
                                                 * IIF(L.DR_CR = 'D', 1, -1)) FROM TRANDET L
                                      WHERE L.TRAN_CODE = H.TRAN_CODE AND L.TRAN_NO = H.TRAN_NO), 0))
                  > ABS(H.DISC_FC_AMOUNT)
            UNION ALL
            SELECT FIN_YR_CODE, AC_CODE, -1, 0 FROM ACBALANCE_PART) E
      GROUP BY E.Y, E.AC
      INTO :Y, :AC, :OPS, :CURS, :HASOP
  DO
  BEGIN
    SELECT COALESCE(SUM(OP_AMOUNT), 0), COALESCE(SUM(CUR_AMOUNT), 0) FROM ACBALANCE_PART
    WHERE AC_CODE = :AC AND FIN_YR_CODE = :Y INTO :OLDOP, :OLDCUR;
    /* The sums as the triggers keep them, unrounded: postings at cost carry more decimals than the base
       currency's. */
    NEWOP = IIF(Y = 1 AND HASOP = 1, OPS, OLDOP);
    NEWCUR = CURS;
    IF (ABS(NEWOP - OLDOP) >= HALF OR ABS(NEWCUR - OLDCUR) >= HALF) THEN
    BEGIN
      DELETE FROM ACBALANCE_PART WHERE AC_CODE = :AC AND FIN_YR_CODE = :Y;
      INSERT INTO ACBALANCE_PART (FIN_YR_CODE, AC_CODE, PART, OP_AMOUNT, CUR_AMOUNT)
      VALUES (:Y, :AC, 0, :NEWOP, :NEWCUR);
    END
  END

  IF (VERIFY_ALLOCATIONS = 'Y') THEN
  BEGIN
    /* Open items from the ledger: an item whose line left it or left an open-item account goes, a missing
       one is made, and every item counts what the allocations of vouchers that count applied to it, as
       every write of an item does (TRIG_UNALLOC_UPDATE); an item keeps the date its
       allocations gave it. */
    DELETE FROM UNALLOC U
    WHERE NOT EXISTS (SELECT 1 FROM TRANHEAD H JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE
                      WHERE H.TRAN_CODE = U.TRAN_CODE AND H.TRAN_NO = U.TRAN_NO AND M.BILL_ALLOCATION = 'Y'
                        AND IIF(H.TRAN_CODE = 0, 1, 1000 - H.TRAN_CODE) = U.SERIAL_NO)
      AND NOT EXISTS (SELECT 1 FROM TRANDET D JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE
                      WHERE D.TRAN_CODE = U.TRAN_CODE AND D.TRAN_NO = U.TRAN_NO AND D.SERIAL_NO = U.SERIAL_NO
                        AND M.BILL_ALLOCATION = 'Y');
    MERGE INTO UNALLOC U
    USING (SELECT H.TRAN_CODE, H.TRAN_NO, IIF(H.TRAN_CODE = 0, 1, 1000 - H.TRAN_CODE) SERIAL_NO, H.AC_CODE,
                  COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0) AMOUNT,
                  COALESCE(H.FC_AMOUNT, 0) - COALESCE(H.DISC_FC_AMOUNT, 0) FC_AMOUNT, H.DR_CR, H.VOUCHER_DATE
           FROM TRANHEAD H JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE
           WHERE M.BILL_ALLOCATION = 'Y'
           UNION ALL
           SELECT D.TRAN_CODE, D.TRAN_NO, D.SERIAL_NO, D.AC_CODE,
                  COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0),
                  COALESCE(D.FC_AMOUNT, 0) - COALESCE(D.DISC_FC_AMOUNT, 0), D.DR_CR, H.VOUCHER_DATE
           FROM TRANDET D JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE
           LEFT JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
           WHERE M.BILL_ALLOCATION = 'Y') L
    ON U.TRAN_CODE = L.TRAN_CODE AND U.TRAN_NO = L.TRAN_NO AND U.SERIAL_NO = L.SERIAL_NO
    WHEN MATCHED THEN
      UPDATE SET AC_CODE = L.AC_CODE, AMOUNT = L.AMOUNT, FC_AMOUNT = L.FC_AMOUNT, DR_CR = L.DR_CR
    WHEN NOT MATCHED THEN
      INSERT (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, BAL_AMOUNT, BAL_FC_AMOUNT,
              BAL_DR_CR, ALLOC_TAG, TRAN_DATE)
      VALUES (L.TRAN_CODE, L.TRAN_NO, L.SERIAL_NO, L.AC_CODE, L.AMOUNT, L.FC_AMOUNT, L.DR_CR, L.AMOUNT,
              L.FC_AMOUNT, L.DR_CR, 'N', NULL);
  END

  /* An item without a date takes that of the latest voucher that allocated against it, else its own. */
  UPDATE UNALLOC U SET TRAN_DATE = COALESCE(
    (SELECT FIRST 1 H.VOUCHER_DATE FROM BILLALLO B
     JOIN TRANHEAD H ON H.TRAN_CODE = B.TRAN_CODE AND H.TRAN_NO = B.TRAN_NO
     WHERE B.ALLOC_TRAN_CODE = U.TRAN_CODE AND B.ALLOC_TRAN_NO = U.TRAN_NO AND B.ALLOC_SERIAL_NO = U.SERIAL_NO
       AND B.AC_CODE = U.AC_CODE AND B.CONV_FACTOR > 0 AND H.TRAN_STATUS IS DISTINCT FROM 'C'
     ORDER BY B.TRAN_CODE DESC, B.TRAN_NO DESC, B.SERIAL_NO DESC),
    (SELECT H.VOUCHER_DATE FROM TRANHEAD H WHERE H.TRAN_CODE = U.TRAN_CODE AND H.TRAN_NO = U.TRAN_NO))
  WHERE U.TRAN_DATE IS NULL;
END^

/* Recomputes the selectivity of every index of the company's own tables. */
CREATE OR ALTER PROCEDURE REINDEX
AS
DECLARE VARIABLE N VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N
  DO
    EXECUTE STATEMENT 'SET STATISTICS INDEX "' || REPLACE(N, '"', '""') || '"';
END^

SET TERM ; ^

COMMIT;

-- Report views and procedures
/* Tax register, one row per taxable document header (the tax code and rate of its highest-rated taxed
   line) and per tax-bearing journal, payment and cash-expense line. Values by side: debit positive, from
   the stored base amounts (a header's tax, which has none, at its rate). */
CREATE VIEW VI_TAX (
    VOUCHER_DATE, INV_DATE, TRAN_ABBREV, TRAN_CODE, VOUCHER_NO, REF_DOC_NO, INV_NO, AC_NAME, VAT_NO, REGNO,
    NARRATION, AMOUNT, TAX_CODE, TAX_PERC, TAX_AMOUNT, NET_AMOUNT)
AS
SELECT CAST(H.VOUCHER_DATE AS DATE), CAST(IIF(H.TRAN_CODE = 2, H.REF_DOC_DATE, H.VOUCHER_DATE) AS DATE),
       C.TRAN_ABBREV, H.TRAN_CODE, H.VOUCHER_NO, H.REF_DOC_NO,
       IIF(H.TRAN_CODE = 2, H.REF_DOC_NO, CAST(H.VOUCHER_NO AS VARCHAR(20))), M.AC_NAME, P.REGNO1, P.REGNO2,
       H.NARRATION,
       (COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0) - COALESCE(H.TAX_AMOUNT, 0) * H.CONV_RATE)
           * IIF(H.DR_CR = 'D', 1, -1),
       (SELECT FIRST 1 D.TAX_CODE FROM TRANDET D JOIN TAX T ON T.TAX_CODE = D.TAX_CODE
        WHERE D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO AND D.TRAN_TYPE_ID IN (0, 99)
        ORDER BY T.TAX_PERC DESC),
       (SELECT MAX(T.TAX_PERC) FROM TRANDET D JOIN TAX T ON T.TAX_CODE = D.TAX_CODE
        WHERE D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO AND D.TRAN_TYPE_ID IN (0, 99)),
       COALESCE(H.TAX_AMOUNT, 0) * H.CONV_RATE * IIF(H.DR_CR = 'D', 1, -1),
       (COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)) * IIF(H.DR_CR = 'D', 1, -1)
FROM TRANHEAD H
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE
LEFT JOIN PARTYMAS P ON P.AC_CODE = H.AC_CODE
WHERE H.TRAN_STATUS = 'A' AND H.TRAN_CODE IN (1, 21, 11, 2, 10)
UNION ALL
SELECT CAST(H.VOUCHER_DATE AS DATE), CAST(IIF(H.TRAN_CODE = 2, H.REF_DOC_DATE, H.VOUCHER_DATE) AS DATE),
       C.TRAN_ABBREV, H.TRAN_CODE, H.VOUCHER_NO, H.REF_DOC_NO,
       IIF(H.TRAN_CODE = 2, H.REF_DOC_NO, CAST(H.VOUCHER_NO AS VARCHAR(20))), M.AC_NAME, P.REGNO1, P.REGNO2,
       H.NARRATION,
       (COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0) - COALESCE(H.TAX_AMOUNT, 0) * H.CONV_RATE)
           * IIF(H.DR_CR = 'D', 1, -1),
       (SELECT FIRST 1 D.TAX_CODE FROM TRANDET D JOIN TAX T ON T.TAX_CODE = D.TAX_CODE
        WHERE D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO ORDER BY T.TAX_PERC DESC),
       (SELECT MAX(T.TAX_PERC) FROM TRANDET D JOIN TAX T ON T.TAX_CODE = D.TAX_CODE
        WHERE D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO),
       COALESCE(H.TAX_AMOUNT, 0) * H.CONV_RATE * IIF(H.DR_CR = 'D', 1, -1),
       (COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)) * IIF(H.DR_CR = 'D', 1, -1)
FROM TRANHEAD H
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE
LEFT JOIN PARTYMAS P ON P.AC_CODE = H.AC_CODE
WHERE H.TRAN_STATUS = 'A' AND H.MODULECODE = 'A' AND H.TRAN_CODE NOT IN (0, 1, 2, 4, 5, 10, 11, 16, 19, 21)
UNION ALL
SELECT CAST(H.VOUCHER_DATE AS DATE), CAST(H.VOUCHER_DATE AS DATE), C.TRAN_ABBREV, H.TRAN_CODE, H.VOUCHER_NO,
       H.REF_DOC_NO, CAST(H.VOUCHER_NO AS VARCHAR(20)), M.AC_NAME, CAST('' AS VARCHAR(25)),
       CAST('' AS VARCHAR(25)), D.NARRATION,
       IIF(D.DR_CR = 'D' AND T.TAX_PERC > 0, -D.AMOUNT * 100 / T.TAX_PERC, 0),
       D.TAX_CODE, T.TAX_PERC,
       D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1),
       D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1)
FROM TRANDET D
JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
JOIN TAX T ON T.TAX_CODE = D.TAX_CODE
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE
WHERE H.TRAN_STATUS = 'A' AND H.TRAN_CODE IN (5, 19)
UNION ALL
SELECT CAST(H.VOUCHER_DATE AS DATE), CAST(H.VOUCHER_DATE AS DATE), C.TRAN_ABBREV, H.TRAN_CODE, H.VOUCHER_NO,
       H.REF_DOC_NO, CAST(H.VOUCHER_NO AS VARCHAR(20)), M.AC_NAME, CAST('' AS VARCHAR(25)),
       CAST('' AS VARCHAR(25)), D.NARRATION,
       D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1),
       D.TAX_CODE, T.TAX_PERC,
       COALESCE(T.TAX_PERC * D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1) / 100, 0),
       D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1)
           + COALESCE(T.TAX_PERC * D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1) / 100, 0)
FROM TRANDET D
JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
JOIN TAX T ON T.TAX_CODE = D.TAX_CODE
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE
WHERE H.TRAN_STATUS = 'A' AND H.TRAN_CODE IN (4, 16) AND D.TRAN_TYPE_ID IS DISTINCT FROM 99
ORDER BY 1, 2, 3;

/* Tax register by tax line: the taxable lines of accounts-side documents, the tax lines of documents
   posted from inventory, payment lines (the supplier's invoice kept in CCKEY/EFFECT_DATE) and journals,
   from the lines' stored base amounts. */
CREATE VIEW VI_TAX2 (
    VOUCHER_DATE, TRAN_ABBREV, TRAN_CODE, VOUCHER_NO, INV_NO, INV_DATE, AC_NAME, VAT_NO, CR_NO, NARRATION,
    TAX_CODE, TAX_PERC, AMOUNT, TAX_AMOUNT, NET_AMOUNT)
AS
SELECT CAST(H.VOUCHER_DATE AS DATE), C.TRAN_ABBREV, H.TRAN_CODE, H.VOUCHER_NO,
       IIF(H.TRAN_CODE IN (2, 10), H.REF_DOC_NO, CAST(H.VOUCHER_NO AS VARCHAR(20))),
       CAST(IIF(H.TRAN_CODE IN (2, 10), H.REF_DOC_DATE, H.VOUCHER_DATE) AS DATE),
       M.AC_NAME, P.REGNO1, P.REGNO2, H.NARRATION, D.TAX_CODE, T.TAX_PERC,
       D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1),
       COALESCE(T.TAX_PERC * D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1) / 100, 0),
       D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1)
           + COALESCE(T.TAX_PERC * D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1) / 100, 0)
FROM TRANDET D
JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
JOIN TAX T ON T.TAX_CODE = D.TAX_CODE
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE
LEFT JOIN PARTYMAS P ON P.AC_CODE = H.AC_CODE
WHERE H.TRAN_STATUS = 'A' AND H.MODULECODE = 'A' AND H.TRAN_CODE IN (2, 10, 1, 11, 21)
  AND D.TRAN_TYPE_ID IS DISTINCT FROM 99
UNION ALL
SELECT CAST(H.VOUCHER_DATE AS DATE), C.TRAN_ABBREV, H.TRAN_CODE, H.VOUCHER_NO,
       CAST(H.VOUCHER_NO AS VARCHAR(20)), CAST(H.VOUCHER_DATE AS DATE),
       M.AC_NAME, P.REGNO1, P.REGNO2, H.NARRATION, D.TAX_CODE, T.TAX_PERC,
       IIF(T.TAX_PERC > 0, D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1) * 100 / T.TAX_PERC, 0),
       D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1),
       IIF(T.TAX_PERC > 0, D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1) * 100 / T.TAX_PERC, 0)
           + D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1)
FROM TRANDET D
JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
JOIN TAX T ON T.TAX_CODE = D.TAX_CODE
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = H.AC_CODE
LEFT JOIN PARTYMAS P ON P.AC_CODE = H.AC_CODE
WHERE H.TRAN_STATUS = 'A' AND H.MODULECODE IS DISTINCT FROM 'A' AND H.TRAN_CODE IN (1, 11, 21, 2, 10)
  AND D.TRAN_TYPE_ID = 99
UNION ALL
SELECT CAST(H.VOUCHER_DATE AS DATE), C.TRAN_ABBREV, H.TRAN_CODE, H.VOUCHER_NO,
       CAST(D.CCKEY AS VARCHAR(20)), CAST(D.EFFECT_DATE AS DATE),
       H.NARRATION, P.REGNO1, P.REGNO2, H.NARRATION2, D.TAX_CODE, T.TAX_PERC,
       D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1),
       COALESCE(T.TAX_PERC * D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1) / 100, 0),
       D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1)
           + COALESCE(T.TAX_PERC * D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1) / 100, 0)
FROM TRANDET D
JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
JOIN TAX T ON T.TAX_CODE = D.TAX_CODE
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE
LEFT JOIN PARTYMAS P ON P.AC_CODE = H.AC_CODE
WHERE H.TRAN_STATUS = 'A' AND H.TRAN_CODE = 4 AND D.TRAN_TYPE_ID IS DISTINCT FROM 99
UNION ALL
SELECT CAST(H.VOUCHER_DATE AS DATE), C.TRAN_ABBREV, H.TRAN_CODE, H.VOUCHER_NO,
       CAST(D.CCKEY AS VARCHAR(20)), CAST(D.EFFECT_DATE AS DATE),
       M.AC_NAME, CAST('' AS VARCHAR(25)), CAST('' AS VARCHAR(25)), D.NARRATION, D.TAX_CODE, T.TAX_PERC,
       IIF(D.DR_CR = 'D' AND T.TAX_PERC > 0, -D.AMOUNT * 100 / T.TAX_PERC, 0),
       D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1),
       D.AMOUNT * IIF(D.DR_CR = 'D', -1, 1)
FROM TRANDET D
JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
JOIN TAX T ON T.TAX_CODE = D.TAX_CODE
LEFT JOIN TRANCTRL C ON C.TRAN_CODE = H.TRAN_CODE
LEFT JOIN ACMASTER M ON M.AC_CODE = D.AC_CODE
WHERE H.TRAN_STATUS = 'A' AND H.TRAN_CODE IN (5, 19);

CREATE INDEX TRANHEAD_VDATE ON TRANHEAD (VOUCHER_DATE);
/* The header side of an account's ledger: by account and, within it, by date. */
CREATE INDEX TRANHEAD_ACCODE ON TRANHEAD (AC_CODE, VOUCHER_DATE);

SET TERM ^ ;

/* Non-zero balances as on a date of the accounts whose group has the given sub-group type; groups of a
   credit-natured level-1 group show credit balances positive. The entries are those of VI_LEDGER, read from
   the tables account by account (headers by account and date, lines by account), so the list costs the
   rows of its own accounts, not the whole ledger. */
CREATE OR ALTER PROCEDURE PROC_BALANCELIST (ASONDATE DATE, SUBGROUP_TYPE VARCHAR(1))
RETURNS (AC_CODE VARCHAR(8), AC_NAME VARCHAR(100), BALANCE DOUBLE PRECISION)
AS
DECLARE VARIABLE NATURE SMALLINT;
DECLARE VARIABLE UPTO TIMESTAMP;
BEGIN
  UPTO = DATEADD(1 DAY TO CAST(ASONDATE AS TIMESTAMP));
  FOR SELECT M.AC_CODE, M.AC_NAME, IIF(G1.DR_CR = 'C', -1, 1)
      FROM ACMASTER M
      JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE
      LEFT JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE
      LEFT JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE
      WHERE G3.SUBGROUP_TYPE = :SUBGROUP_TYPE
      ORDER BY M.AC_CODE, M.AC_NAME
      INTO :AC_CODE, :AC_NAME, :NATURE
  DO
  BEGIN
    SELECT SUM(V * :NATURE) FROM (
      SELECT (COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)) * IIF(H.DR_CR = 'D', 1, -1) AS V
      FROM TRANHEAD H
      WHERE H.AC_CODE = :AC_CODE AND H.VOUCHER_DATE < :UPTO AND H.TRAN_CODE NOT IN (5, 7)
        AND H.TRAN_STATUS IS DISTINCT FROM 'C'
      PLAN (H INDEX (TRANHEAD_ACCODE))
      UNION ALL
      SELECT (COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0)) * IIF(D.DR_CR = 'D', 1, -1)
      FROM TRANDET D
      JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO
      WHERE D.AC_CODE = :AC_CODE AND H.VOUCHER_DATE < :UPTO AND D.TRAN_CODE <> 0
        AND H.TRAN_STATUS IS DISTINCT FROM 'C'
      PLAN JOIN (D INDEX (TRANDET_IDX1), H INDEX (TRANHEADPRIMARYKEY)))
    INTO :BALANCE;
    IF (BALANCE <> 0) THEN
      SUSPEND;
  END
END^

SET TERM ; ^

COMMIT;
-- end of report views
