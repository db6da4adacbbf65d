/* Inventory objects of a company database. Runs after AC.sql on the same database and relies on its
   ledger, company and master tables. Objects stand in dependency order: a section may gain objects, the
   order of the sections stays. */

SET SQL DIALECT 3;
SET NAMES UTF8;

/* ====================================================================================================
   1. Generators and exception
   ==================================================================================================== */

/* SET GENERATOR n: the first value handed out is n + 1. */
CREATE GENERATOR I_ADJKEY;
SET GENERATOR I_ADJKEY TO 20;
CREATE GENERATOR I_ASMKEY;
SET GENERATOR I_ASMKEY TO 19;
CREATE GENERATOR I_BINKEY;
SET GENERATOR I_BINKEY TO 10;
CREATE GENERATOR I_CATKEY;
SET GENERATOR I_CATKEY TO 10;
CREATE GENERATOR I_CHARGEKEY;
SET GENERATOR I_CHARGEKEY TO 10;
CREATE GENERATOR I_COSTKEY;
SET GENERATOR I_COSTKEY TO 10;
CREATE GENERATOR I_DOKEY;
SET GENERATOR I_DOKEY TO 35;
CREATE GENERATOR I_DORETKEY;
SET GENERATOR I_DORETKEY TO 10;
CREATE GENERATOR I_GRVKEY;
SET GENERATOR I_GRVKEY TO 15;
CREATE GENERATOR I_GRVRETKEY;
SET GENERATOR I_GRVRETKEY TO 10;
CREATE GENERATOR I_INVKEY;
SET GENERATOR I_INVKEY TO 148;
CREATE GENERATOR I_LCATKEY;
SET GENERATOR I_LCATKEY TO 10;
CREATE GENERATOR I_LOCKEY;
SET GENERATOR I_LOCKEY TO 13;
CREATE GENERATOR I_MANUFKEY;
SET GENERATOR I_MANUFKEY TO 12;
CREATE GENERATOR I_PAYKEY;
SET GENERATOR I_PAYKEY TO 10;
CREATE GENERATOR I_PCHKEY;
SET GENERATOR I_PCHKEY TO 35;
CREATE GENERATOR I_PCOST;
SET GENERATOR I_PCOST TO 10;
CREATE GENERATOR I_POKEY;
SET GENERATOR I_POKEY TO 18;
CREATE GENERATOR I_POSKEY;
SET GENERATOR I_POSKEY TO 63;
CREATE GENERATOR I_PRKEY;
SET GENERATOR I_PRKEY TO 14;
CREATE GENERATOR I_PRODCODE;
SET GENERATOR I_PRODCODE TO 10;
CREATE GENERATOR I_PRODKEY;
SET GENERATOR I_PRODKEY TO 764;
CREATE GENERATOR I_PTYPEKEY;
SET GENERATOR I_PTYPEKEY TO 10;
CREATE GENERATOR I_QUOTEKEY;
SET GENERATOR I_QUOTEKEY TO 46;
CREATE GENERATOR I_SRKEY;
SET GENERATOR I_SRKEY TO 14;
CREATE GENERATOR I_TRKEY;
SET GENERATOR I_TRKEY TO 17;
CREATE GENERATOR I_UNITKEY;
SET GENERATOR I_UNITKEY TO 11;
CREATE GENERATOR P_TRANKEY;
SET GENERATOR P_TRANKEY TO 0;
CREATE GENERATOR GEN_POSSHIFT_ID;
SET GENERATOR GEN_POSSHIFT_ID TO 0;

CREATE EXCEPTION E_INSUFFICIENT_STOCK 'Insufficient Stock';

COMMIT;

/* ====================================================================================================
   2. Procedures declared with empty bodies
   ==================================================================================================== */

/* (none yet) */

/* ====================================================================================================
   3. Tables
   ==================================================================================================== */

CREATE TABLE I_PRODUCT (
    PRODKEY                  INTEGER NOT NULL,
    PRODCODE1                VARCHAR(25) NOT NULL,
    PRODCODE2                VARCHAR(25),
    PRODCODE3                VARCHAR(25),
    PRODCODE4                VARCHAR(25),
    PRODCODE5                VARCHAR(25),
    PRODDESC                 VARCHAR(200) NOT NULL,
    PRODREMARKS              VARCHAR(200),
    MANUFKEY                 INTEGER,
    CATKEY                   INTEGER DEFAULT 123 NOT NULL,
    PUNITKEY                 INTEGER NOT NULL,
    LUNITKEY                 INTEGER NOT NULL,
    LMFACTOR                 DOUBLE PRECISION NOT NULL,
    LPKGSTOCK                DOUBLE PRECISION,
    LPKGOCOST                DOUBLE PRECISION,
    LPKGCOST                 DOUBLE PRECISION,
    WPRICE                   DOUBLE PRECISION,
    RPRICE                   DOUBLE PRECISION,
    DPRICE                   DOUBLE PRECISION,
    LASTPURPRICE             DOUBLE PRECISION,
    LASTSALPRICE             DOUBLE PRECISION,
    DISC_LIMIT               DOUBLE PRECISION,
    MAXLEVEL                 DOUBLE PRECISION,
    MINLEVEL                 DOUBLE PRECISION,
    REORDLEVEL               DOUBLE PRECISION,
    SAC_CODE                 VARCHAR(8),
    PAC_CODE                 VARCHAR(8),
    IAC_CODE                 VARCHAR(8),
    UF1CODE                  VARCHAR(25),
    UF2CODE                  VARCHAR(25),
    UF3CODE                  VARCHAR(25),
    UF4CODE                  VARCHAR(25),
    UF5CODE                  VARCHAR(25),
    ADESC                    VARCHAR(25),
    OPDATE                   TIMESTAMP,
    MATERIALCOST             DOUBLE PRECISION,
    LABOURCOST               DOUBLE PRECISION,
    NONSTOCK                 SMALLINT,
    ASSEMBLED                SMALLINT,
    CCKEY                    INTEGER,
    ISACTIVE                 SMALLINT,
    TRANSFERRED              VARCHAR(1),
    POS_TRANSFERRED          VARCHAR(1),
    PACKING                  VARCHAR(10),
    BRAND                    VARCHAR(10),
    MODIFIEDON               TIMESTAMP,
    CREATEDON                TIMESTAMP,
    EXPIRYDATE               DATE,
    TAX_CODE                 VARCHAR(5),
    PROD_LENGTH              DECIMAL(9,0),
    PROD_WIDTH               DECIMAL(9,0),
    PROD_HEIGHT              DECIMAL(9,0),
    PROD_WEIGHT              DECIMAL(9,0),
    PROD_SIZE                VARCHAR(15),
    SUBST_PRODCODE1          VARCHAR(25),
    SUBST_PRODCODE2          VARCHAR(25),
    SUBST_PRODCODE3          VARCHAR(25),
    SUBST_PRODCODE4          VARCHAR(25),
    LASTUSER                 VARCHAR(10),
    STANDARD_COST            DOUBLE PRECISION,
    COSTING_METHOD           INTEGER,
    RESERVED_QTY             DOUBLE PRECISION,
    ONORDER_QTY              DOUBLE PRECISION
);

CREATE TABLE I_PRODLOC (
    PRODKEY                  INTEGER NOT NULL,
    LOCKEY                   INTEGER NOT NULL,
    LPKGSTOCK                DOUBLE PRECISION DEFAULT 0,
    LPKGOSTOCK               DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE I_TRANSPROD (
    PRODKEY                  INTEGER NOT NULL,
    LOCKEY                   INTEGER NOT NULL,
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    VOUCHER_DATE             TIMESTAMP,
    VOUCHER_NO               INTEGER,
    QUANTITY                 DOUBLE PRECISION,
    PRICE                    DOUBLE PRECISION,
    AVGCOST                  DOUBLE PRECISION,
    AC_CODE                  VARCHAR(8)
);

CREATE TABLE I_SETTINGS (
    PCODE1VISIBLE            SMALLINT DEFAULT 1,
    PCODE2VISIBLE            SMALLINT DEFAULT 0,
    PCODE3VISIBLE            SMALLINT DEFAULT 0,
    PCODE4VISIBLE            SMALLINT DEFAULT 0,
    PCODE5VISIBLE            SMALLINT DEFAULT 0,
    PCODE1CAPTION            VARCHAR(15) DEFAULT 'CODE 1',
    PCODE2CAPTION            VARCHAR(15),
    PCODE3CAPTION            VARCHAR(15),
    PCODE4CAPTION            VARCHAR(15),
    PCODE5CAPTION            VARCHAR(15),
    PCODE1WIDTH              SMALLINT DEFAULT 0,
    PCODE2WIDTH              SMALLINT DEFAULT 0,
    PCODE3WIDTH              SMALLINT DEFAULT 0,
    PCODE4WIDTH              SMALLINT DEFAULT 0,
    PCODE5WIDTH              SMALLINT DEFAULT 0,
    BARCODEFIELD             VARCHAR(1),
    UFLD1VISIBLE             SMALLINT DEFAULT 0,
    UFLD2VISIBLE             SMALLINT DEFAULT 0,
    UFLD3VISIBLE             SMALLINT DEFAULT 0,
    UFLD4VISIBLE             SMALLINT DEFAULT 0,
    UFLD5VISIBLE             SMALLINT DEFAULT 0,
    UFLD1CAPTION             VARCHAR(15),
    UFLD2CAPTION             VARCHAR(15),
    UFLD3CAPTION             VARCHAR(15),
    UFLD4CAPTION             VARCHAR(15),
    UFLD5CAPTION             VARCHAR(15),
    NSTOCK                   SMALLINT DEFAULT 0,
    ZQTY                     SMALLINT DEFAULT 0,
    ZPRICE                   SMALLINT DEFAULT 0,
    CATDESC                  VARCHAR(15),
    DFROMC                   SMALLINT DEFAULT 0,
    MULTICAT                 SMALLINT DEFAULT 0,
    PRINTONSAVE              SMALLINT DEFAULT 0,
    LOCINMASTER              SMALLINT DEFAULT 0,
    EDITCOST                 SMALLINT DEFAULT 0,
    BARCODESCANNER           SMALLINT DEFAULT 0,
    BINVISIBLE               SMALLINT DEFAULT 0,
    VALIDATEPRODDESC         SMALLINT DEFAULT 0,
    CONSCOSTING              SMALLINT DEFAULT 0,
    QTYDECIMALS              SMALLINT DEFAULT 0,
    DEFAULTQUANTITY          SMALLINT DEFAULT 0,
    SAC_CODE                 VARCHAR(8),
    PAC_CODE                 VARCHAR(8),
    CAC_CODE                 VARCHAR(8),
    IAC_CODE                 VARCHAR(8),
    CGACCODE                 VARCHAR(8),
    PROJECTACCODE            VARCHAR(8),
    LPOAC_CODE               VARCHAR(8),
    AAC_CODE                 VARCHAR(8),
    FSTKAC_CODE              VARCHAR(8),
    OCAC_CODE                VARCHAR(8),
    NSTKAC_CODE              VARCHAR(8),
    FACPOSTING               SMALLINT DEFAULT 0,
    CHARGESACPOSTING         SMALLINT DEFAULT 0,
    PROJACPOSTING            SMALLINT DEFAULT 0,
    POACPOSTING              SMALLINT DEFAULT 0,
    NSTKACPOSTING            SMALLINT DEFAULT 0,
    IV_AC_POSTING            SMALLINT,
    SLNOINSALES              SMALLINT DEFAULT 0,
    AUTOPRODCODE             SMALLINT,
    LASTPRODCODE             INTEGER,
    LOCKEY                   INTEGER,
    SALESMANWISEINVNO        SMALLINT,
    SHOWEXPIRYDATE           SMALLINT,
    INV_ITEMS_GROUPING       VARCHAR(1),
    SHOW_PRODIMAGE           VARCHAR(1),
    SERVICE_AS_DEFAULT       VARCHAR(1),
    RESERVED_QTY_BLOCKING    VARCHAR(1),
    SHOW_ZERO_QTY            VARCHAR(1),
    ALLOW_PO_REUSE           VARCHAR(1),
    ALLOW_EDIT_PRODDESC      VARCHAR(1),
    UPDATE_DOSTATUS          VARCHAR(1),
    DEPTCODE                 VARCHAR(10),
    POS_PRNONSAVE            SMALLINT,
    POS_MULTICURR            SMALLINT,
    POS_DISCTYPE             SMALLINT,
    POS_DEFPRICE             INTEGER,
    POS_EANCCODE             VARCHAR(3),
    POS_EAND1                SMALLINT,
    POS_EAND2                SMALLINT,
    POS_EAND3                SMALLINT,
    POS_DEFLOC               INTEGER,
    POS_CASHAC_CODE          VARCHAR(8),
    POS_PAYKEY               INTEGER,
    POS_REMARKS              VARCHAR(100),
    POS_CAT_A                VARCHAR(10),
    POS_CAT_B                VARCHAR(10),
    POS_CAT_C                VARCHAR(10),
    POS_CAT_D                VARCHAR(10),
    POS_CAT_E                VARCHAR(10),
    POS_CAT_F                VARCHAR(10),
    POS_CAT_G                VARCHAR(10),
    POS_CARDAC_CODE          VARCHAR(8)
);

CREATE TABLE I_PRODBIN (
    PRODKEY                  INTEGER NOT NULL,
    LOCKEY                   INTEGER NOT NULL,
    BINKEY                   INTEGER NOT NULL,
    LPKGSTOCK                DOUBLE PRECISION DEFAULT 0,
    LPKGOSTOCK               DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE I_PRODPRICE (
    PRODKEY                  INTEGER NOT NULL,
    PTYPEKEY                 INTEGER NOT NULL,
    PRICE                    DOUBLE PRECISION,
    ISDEFAULT                SMALLINT
);

CREATE TABLE I_PRODCUST (
    PRODKEY                  INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    UNITKEY                  INTEGER NOT NULL,
    PRICE                    DOUBLE PRECISION,
    END_DATE                 DATE
);

CREATE TABLE I_PRODSUP (
    PRODKEY                  INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    UNITKEY                  INTEGER NOT NULL,
    PRICE                    DOUBLE PRECISION,
    END_DATE                 DATE
);

CREATE TABLE I_PRODASM (
    PRODKEY                  INTEGER NOT NULL,
    ASMKEY                   INTEGER NOT NULL,
    RELPRODKEY               INTEGER NOT NULL,
    RELPRODCODE              VARCHAR(25),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION,
    LQUANTITY                DOUBLE PRECISION,
    PRICE                    DOUBLE PRECISION,
    PRINT_ITEM               VARCHAR(1)
);

CREATE TABLE I_PRODCOST (
    PRODKEY                  INTEGER NOT NULL,
    COST_DATE                DATE DEFAULT CURRENT_DATE NOT NULL,
    COST                     DOUBLE PRECISION DEFAULT 0 NOT NULL
);

CREATE TABLE I_PRODIMAGE (
    PRODKEY                  INTEGER NOT NULL,
    PRODIMAGE                BLOB SUB_TYPE 0
);

CREATE TABLE I_PRODLABRATE (
    PRODKEY                  INTEGER NOT NULL,
    LCATKEY                  INTEGER NOT NULL,
    LHRRATE                  DOUBLE PRECISION,
    NOOFHRS                  DOUBLE PRECISION
);

CREATE TABLE I_CATEGORY (
    CATKEY                   INTEGER NOT NULL,
    CATDESC                  VARCHAR(75),
    PARENTID                 INTEGER,
    MODIFIEDON               TIMESTAMP
);

CREATE TABLE I_UNIT (
    UNITKEY                  INTEGER NOT NULL,
    UNITDESC                 VARCHAR(15),
    ISLUNIT                  SMALLINT DEFAULT 1,
    LMFACTOR                 DOUBLE PRECISION DEFAULT 1,
    LUNITKEY                 INTEGER,
    MODIFIEDON               TIMESTAMP
);

CREATE TABLE I_MANUF (
    MANUFKEY                 INTEGER NOT NULL,
    MANUFCODE                VARCHAR(10),
    MANUFDESC                VARCHAR(25)
);

CREATE TABLE I_LOCATION (
    LOCKEY                   INTEGER NOT NULL,
    LOCCODE                  VARCHAR(10),
    LOCDESC                  VARCHAR(25),
    MODIFIEDON               TIMESTAMP,
    ISACTIVE                 INTEGER
);

CREATE TABLE I_BIN (
    BINKEY                   INTEGER NOT NULL,
    BINCODE                  VARCHAR(10),
    BINDESC                  VARCHAR(25)
);

CREATE TABLE I_PRICETYPE (
    PTYPEKEY                 INTEGER NOT NULL,
    PTYPEDESC                VARCHAR(50)
);

CREATE TABLE I_CHARGES (
    CHARGEKEY                INTEGER NOT NULL,
    PAC_CODE                 VARCHAR(8),
    SAC_CODE                 VARCHAR(8),
    CHARGEDESC               VARCHAR(35),
    SORP                     VARCHAR(1),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_LABRATE (
    LCATKEY                  INTEGER NOT NULL,
    LCATCODE                 VARCHAR(10),
    LCATDESC                 VARCHAR(50),
    LHRRATE                  DOUBLE PRECISION
);

CREATE TABLE I_PAYTYPEPOS (
    PAYKEY                   INTEGER NOT NULL,
    PAYDESC                  VARCHAR(35),
    AC_CODE                  VARCHAR(8),
    MODIFIEDON               TIMESTAMP
);

CREATE TABLE I_POSBTNS (
    BTN_ID                   INTEGER NOT NULL,
    POS_CAT                  VARCHAR(10) NOT NULL,
    PRODKEY                  INTEGER NOT NULL,
    BUTTON_NO                INTEGER,
    BTN_GROUP                VARCHAR(1)
);

CREATE TABLE I_QUOTEMAS (
    QUOTEKEY                 INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    QUOTENO                  INTEGER,
    TRAN_CODE                SMALLINT,
    QUOTEDATE                TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    VALDATE                  TIMESTAMP,
    PAYTERMS                 VARCHAR(100),
    DELIVERYBY               VARCHAR(30),
    PREPAREDBY               VARCHAR(30),
    APPROVEDBY               VARCHAR(30),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    CHARGEAMOUNT             DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    PTYPEKEY                 INTEGER,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    INVOICED                 VARCHAR(1),
    SALESORDER               VARCHAR(1),
    VERIFIED                 VARCHAR(1),
    TRANSFERRED              VARCHAR(1),
    OURREF                   VARCHAR(25),
    YOURREF                  VARCHAR(25),
    SHIPPINGMETHOD           VARCHAR(25),
    SHIPPINGTERMS            VARCHAR(25),
    SALESMAN_CODE            VARCHAR(3),
    TRAN_TYPE                SMALLINT,
    TAX_CODE                 VARCHAR(5),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    STATUS                   VARCHAR(1),
    BRANCH_CODE              VARCHAR(10),
    INVKEY                   INTEGER,
    JOBKEY                   INTEGER
);

CREATE TABLE I_QUOTEDET (
    QUOTEKEY                 INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    SERIALNO                 VARCHAR(20),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    INVOICED                 VARCHAR(1),
    SALESORDER               VARCHAR(1),
    INVKEY                   INTEGER,
    INVSLKEY                 INTEGER,
    DOKEY                    INTEGER,
    DOSLKEY                  INTEGER,
    SOQUOTEKEY               INTEGER,
    SOQUOTESLKEY             INTEGER,
    TAX_CODE                 VARCHAR(5),
    FIN_YR_CODE              INTEGER,
    ISSUEDQUANTITY           DOUBLE PRECISION
);

CREATE TABLE I_QUOTEACC (
    QUOTEKEY                 INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    INVOICED                 VARCHAR(1),
    INVKEY                   INTEGER,
    CIF                      SMALLINT,
    NARRATION                VARCHAR(50),
    DESCRIPTION              BLOB SUB_TYPE 0,
    TAX_CODE                 VARCHAR(5),
    QUANTITY                 DOUBLE PRECISION,
    PRICE                    DOUBLE PRECISION
);

CREATE TABLE I_DOMAS (
    DOKEY                    INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    DONO                     INTEGER,
    TRAN_CODE                SMALLINT,
    DODATE                   TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    PTYPEKEY                 INTEGER,
    LPONO                    VARCHAR(25),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    NARRATION                VARCHAR(100),
    SALESMAN_CODE            VARCHAR(3),
    TRANSFERRED              VARCHAR(1),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    VERIFIED                 VARCHAR(1),
    OURREF                   VARCHAR(25),
    YOURREF                  VARCHAR(25),
    SHIPPINGMETHOD           VARCHAR(25),
    SHIPPINGTERMS            VARCHAR(25),
    PAYTERMS                 VARCHAR(100),
    USER_ID                  VARCHAR(10),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    STATUS                   VARCHAR(1),
    CHARGEAMOUNT             DOUBLE PRECISION,
    BRANCH_CODE              VARCHAR(10),
    TRAN_TYPE                SMALLINT
);

CREATE TABLE I_DODET (
    DOKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(200),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    INVOICED                 VARCHAR(1),
    INVQUANTITY              DOUBLE PRECISION DEFAULT 0,
    INVKEY                   INTEGER,
    INVSLKEY                 INTEGER,
    QUOTEKEY                 INTEGER,
    QUOTESLKEY               INTEGER,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TOTALQTY                 DOUBLE PRECISION,
    EXPIRYDATE               DATE,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_DOACC (
    DOKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    CIF                      SMALLINT,
    NARRATION                VARCHAR(50),
    DESCRIPTION              BLOB SUB_TYPE 0,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5),
    QUANTITY                 DOUBLE PRECISION,
    PRICE                    DOUBLE PRECISION
);

CREATE TABLE I_DORETMAS (
    DORETKEY                 INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    DORETNO                  INTEGER,
    TRAN_CODE                SMALLINT,
    DORETDATE                TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    PTYPEKEY                 INTEGER,
    NARRATION                VARCHAR(100),
    SALESMAN_CODE            VARCHAR(3),
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    VERIFIED                 VARCHAR(1),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION
);

CREATE TABLE I_DORETDET (
    DORETKEY                 INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION,
    DOKEY                    INTEGER,
    DOSLKEY                  INTEGER,
    TOTALQTY                 DOUBLE PRECISION,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_INVMAS (
    INVKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    INVNO                    INTEGER,
    TRAN_CODE                SMALLINT,
    INVDATE                  TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    CUST_CODE                VARCHAR(8),
    LPONO                    VARCHAR(25),
    REFNO                    VARCHAR(25),
    CRDAYS                   SMALLINT,
    DUEDATE                  TIMESTAMP,
    TERMSKEY                 INTEGER,
    PAYTERMS                 VARCHAR(100),
    SALESMAN_CODE            VARCHAR(30),
    CREDIT                   VARCHAR(1),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    ACCAMOUNT                DOUBLE PRECISION DEFAULT 0,
    CHARGEAMOUNT             DOUBLE PRECISION DEFAULT 0,
    CIFAMOUNT                DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    PTYPEKEY                 INTEGER,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    PAIDAMOUNT               DOUBLE PRECISION DEFAULT 0,
    USERID                   VARCHAR(20),
    VERIFIED                 VARCHAR(1),
    PRINTCOUNT               INTEGER,
    SHIPPINGMETHOD           VARCHAR(25),
    SHIPPINGTERMS            VARCHAR(25),
    TRAN_TYPE                SMALLINT,
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    RECEIVED_AMOUNT          DOUBLE PRECISION,
    RECEIVED_AC_CODE         VARCHAR(8),
    PM_ID                    INTEGER,
    SHIFT_ID                 INTEGER,
    BRANCH_CODE              VARCHAR(10),
    OURREFNO                 VARCHAR(25),
    ADVANCE_INVNO            VARCHAR(10),
    QUOTEKEY                 INTEGER
);

CREATE TABLE I_INVDET (
    INVKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(200),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    DOKEY                    INTEGER,
    DOSLKEY                  INTEGER,
    QUOTEKEY                 INTEGER,
    QUOTESLKEY               INTEGER,
    RETQUANTITY              DOUBLE PRECISION DEFAULT 0,
    RETURNED                 VARCHAR(1),
    AC_CODE                  VARCHAR(8) NOT NULL,
    CAC_CODE                 VARCHAR(8) NOT NULL,
    GAC_CODE                 VARCHAR(8) NOT NULL,
    ISEDITCOST               SMALLINT,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    CCKEY                    INTEGER,
    SOQUOTEKEY               INTEGER,
    SOQUOTESLKEY             INTEGER,
    DONO                     INTEGER,
    TOTALQTY                 DOUBLE PRECISION,
    EXPIRYDATE               DATE,
    TAX_CODE                 VARCHAR(5),
    PRINT_ITEM               VARCHAR(1),
    GROUP_KEY                SMALLINT
);

CREATE TABLE I_INVACC (
    INVKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    CIF                      SMALLINT,
    NARRATION                VARCHAR(100),
    DESCRIPTION              BLOB SUB_TYPE 0,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5),
    QUANTITY                 DOUBLE PRECISION,
    PRICE                    DOUBLE PRECISION,
    DISC_PER                 DOUBLE PRECISION,
    DISC_AMOUNT              DOUBLE PRECISION
);

CREATE TABLE I_INVDETSLNO (
    INVKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER NOT NULL,
    SNO                      INTEGER NOT NULL,
    SERIALNO                 VARCHAR(20)
);

CREATE TABLE I_INVPOS (
    INVKEY                   INTEGER NOT NULL,
    PAYKEY                   INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE I_SRMAS (
    SRKEY                    INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    SRNO                     INTEGER,
    TRAN_CODE                SMALLINT,
    SRDATE                   TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    INVKEY                   INTEGER,
    REFNO                    VARCHAR(20),
    SALESMAN_CODE            VARCHAR(3),
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    ACCAMOUNT                DOUBLE PRECISION DEFAULT 0,
    CHARGEAMOUNT             DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    PTYPEKEY                 INTEGER,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    USER_ID                  VARCHAR(10),
    VERIFIED                 VARCHAR(1),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    BRANCH_CODE              VARCHAR(10)
);

CREATE TABLE I_SRDET (
    SRKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(200),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    INVKEY                   INTEGER,
    INVSLKEY                 INTEGER,
    AC_CODE                  VARCHAR(8) NOT NULL,
    CAC_CODE                 VARCHAR(8) NOT NULL,
    GAC_CODE                 VARCHAR(8) NOT NULL,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    CCKEY                    INTEGER,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_SRACC (
    SRKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    CIF                      SMALLINT,
    NARRATION                VARCHAR(50),
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_POSMAS (
    POSKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    POSNO                    INTEGER,
    TRAN_CODE                SMALLINT,
    POSDATE                  TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    PAIDAMOUNT               DOUBLE PRECISION DEFAULT 0,
    USERID                   VARCHAR(20),
    PRINTCOUNT               INTEGER,
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    LOCKEY                   INTEGER,
    SHIFT_ID                 INTEGER
);

CREATE TABLE I_POSDET (
    POSKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    AC_CODE                  VARCHAR(8) NOT NULL,
    TAX_CODE                 VARCHAR(5),
    PRINT_ITEM               VARCHAR(1),
    GROUP_KEY                SMALLINT
);

CREATE TABLE I_POMAS (
    POKEY                    INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    PONO                     INTEGER,
    TRAN_CODE                SMALLINT,
    PODATE                   TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    REFNO                    VARCHAR(20),
    DELIVERYDATE             TIMESTAMP,
    DUEDATE                  TIMESTAMP,
    CRDAYS                   SMALLINT,
    PAYTERMS                 VARCHAR(100),
    DELIVERYBY               VARCHAR(30),
    PREPAREDBY               VARCHAR(30),
    APPROVEDBY               VARCHAR(30),
    PRIORITY                 VARCHAR(1),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    CHARGEAMOUNT             DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    PURCHASE_TYPE            VARCHAR(2),
    TRANSFERRED              VARCHAR(1),
    VERIFIED                 VARCHAR(1),
    SHIPPINGMETHOD           VARCHAR(25),
    SHIPPINGTERMS            VARCHAR(25),
    SHIPPINGMARKS            VARCHAR(50),
    FORWARDER                VARCHAR(30),
    FORWARDER_CONTACT        VARCHAR(30),
    FORWARDER_ADDRESS        VARCHAR(200),
    INSURANCE                VARCHAR(50),
    DOCS_REQUIRED            VARCHAR(200),
    SHIPTONAME               VARCHAR(45),
    SHIPTOCONTACT            VARCHAR(30),
    SHIPTOADDR1              VARCHAR(30),
    SHIPTOADDR2              VARCHAR(30),
    SHIPTOADDR3              VARCHAR(30),
    SHIPTOTEL1               VARCHAR(15),
    SHIPTOTEL2               VARCHAR(15),
    SHIPTOFAX                VARCHAR(15),
    TRAN_TYPE                SMALLINT,
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    BRANCH_CODE              VARCHAR(10)
);

CREATE TABLE I_PODET (
    POKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    PURCHASED                VARCHAR(1),
    PCHQUANTITY              DOUBLE PRECISION DEFAULT 0,
    PCHKEY                   INTEGER,
    PCHSLKEY                 INTEGER,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_POACC (
    POKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    PURCHASED                VARCHAR(1),
    PCHKEY                   INTEGER,
    CIF                      SMALLINT,
    NARRATION                VARCHAR(50),
    DESCRIPTION              BLOB SUB_TYPE 0,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_GRVMAS (
    GRVKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    GRVNO                    INTEGER,
    TRAN_CODE                SMALLINT,
    GRVDATE                  TIMESTAMP,
    REFNO                    VARCHAR(20),
    AC_CODE                  VARCHAR(8),
    PTYPEKEY                 INTEGER,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    NARRATION                VARCHAR(100),
    TRANSFERRED              VARCHAR(1),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    VERIFIED                 VARCHAR(1),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    BRANCH_CODE              VARCHAR(10)
);

CREATE TABLE I_GRVDET (
    GRVKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    DOWNLOADED               VARCHAR(1),
    PCHQUANTITY              DOUBLE PRECISION DEFAULT 0,
    PCHKEY                   INTEGER,
    PCHSLKEY                 INTEGER,
    POKEY                    INTEGER,
    POSLKEY                  INTEGER,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TOTALQTY                 DOUBLE PRECISION,
    EXPIRYDATE               DATE,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_GRVRETMAS (
    GRVRETKEY                INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    GRVRETNO                 INTEGER,
    TRAN_CODE                SMALLINT,
    GRVRETDATE               TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    PTYPEKEY                 INTEGER,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    NARRATION                VARCHAR(100),
    TRANSFERRED              VARCHAR(1),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    VERIFIED                 VARCHAR(1)
);

CREATE TABLE I_GRVRETDET (
    GRVRETKEY                INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    DOWNLOADED               VARCHAR(1),
    GRVQUANTITY              DOUBLE PRECISION DEFAULT 0,
    GRVKEY                   INTEGER,
    GRVSLKEY                 INTEGER,
    TOTALQTY                 DOUBLE PRECISION
);

CREATE TABLE I_PCHMAS (
    PCHKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    PCHNO                    INTEGER,
    TRAN_CODE                SMALLINT,
    PCHDATE                  TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    INVNO                    VARCHAR(20),
    REFNO                    VARCHAR(20),
    CONSNO                   VARCHAR(20),
    CRDAYS                   SMALLINT,
    DUEDATE                  TIMESTAMP,
    CREDIT                   VARCHAR(1),
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    ACCAMOUNT                DOUBLE PRECISION DEFAULT 0,
    TOTCHARGEBC              DOUBLE PRECISION DEFAULT 0,
    COSTFACTOR               DOUBLE PRECISION DEFAULT 1,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    REFDATE                  TIMESTAMP,
    INVDATE                  TIMESTAMP,
    USER_ID                  VARCHAR(10),
    VERIFIED                 VARCHAR(1),
    GRVDATE                  TIMESTAMP,
    TRAN_TYPE                SMALLINT,
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    BRANCH_CODE              VARCHAR(10)
);

CREATE TABLE I_PCHDET (
    PCHKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    AC_CODE                  VARCHAR(8) NOT NULL,
    POKEY                    INTEGER,
    POSLKEY                  INTEGER,
    RETQUANTITY              DOUBLE PRECISION DEFAULT 0,
    RETURNED                 VARCHAR(1),
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    CCKEY                    INTEGER,
    GRVKEY                   INTEGER,
    GRVSLKEY                 INTEGER,
    EXPIRYDATE               DATE,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_PCHAMT (
    PCHKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    PAIDTOSUP                VARCHAR(1),
    NARRATION                VARCHAR(100),
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_PRMAS (
    PRKEY                    INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    PRNO                     INTEGER,
    TRAN_CODE                SMALLINT,
    PRDATE                   TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    PCHKEY                   INTEGER,
    REFNO                    VARCHAR(20),
    CRDAYS                   SMALLINT,
    DUEDATE                  TIMESTAMP,
    CREDIT                   VARCHAR(1),
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    ACCAMOUNT                DOUBLE PRECISION DEFAULT 0,
    TOTCHARGEBC              DOUBLE PRECISION DEFAULT 0,
    COSTFACTOR               DOUBLE PRECISION DEFAULT 1,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    USER_ID                  VARCHAR(10),
    VERIFIED                 VARCHAR(1),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION
);

CREATE TABLE I_PRDET (
    PRKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    AC_CODE                  VARCHAR(8) NOT NULL,
    PCHKEY                   INTEGER,
    PCHSLKEY                 INTEGER,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    CCKEY                    INTEGER,
    COST                     DOUBLE PRECISION,
    CAC_CODE                 VARCHAR(8),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_PRAMT (
    PRKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    PAIDTOSUP                VARCHAR(1),
    NARRATION                VARCHAR(50),
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_COST (
    COSTKEY                  INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER NOT NULL,
    CONSNO                   VARCHAR(20),
    CONSDATE                 TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    FCAMOUNT                 DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    INVAMOUNT                DOUBLE PRECISION DEFAULT 0,
    INVFCAMOUNT              DOUBLE PRECISION DEFAULT 0,
    CHARGEAMOUNT             DOUBLE PRECISION DEFAULT 0,
    JVNO                     INTEGER,
    JVDATE                   TIMESTAMP,
    VERIFIED                 VARCHAR(1)
);

CREATE TABLE I_COSTDET (
    COSTKEY                  INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    INVOICED                 VARCHAR(1),
    REFNO                    VARCHAR(20),
    INVDATE                  TIMESTAMP,
    NARRATION                VARCHAR(50),
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_COSTDETAMT (
    COSTKEY                  INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE I_TRMAS (
    TRKEY                    INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    TRNO                     INTEGER,
    TRAN_CODE                SMALLINT,
    TRDATE                   TIMESTAMP,
    REFNO                    VARCHAR(20),
    FLOCKEY                  INTEGER,
    TLOCKEY                  INTEGER,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    VERIFIED                 VARCHAR(1),
    AC_CODE                  VARCHAR(8)
);

CREATE TABLE I_TRDET (
    TRKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODCODE                 VARCHAR(25),
    PRODKEY                  INTEGER,
    PRODDESC                 VARCHAR(100),
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE I_ADJMAS (
    ADJKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    ADJNO                    INTEGER,
    ADJDATE                  TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    NARRATION                VARCHAR(100),
    TOTALVALUE               DOUBLE PRECISION,
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    TRAN_TYPE                INTEGER,
    VOUCHER_NO               INTEGER,
    TRAN_CODE                SMALLINT,
    USER_ID                  VARCHAR(10),
    VERIFIED                 VARCHAR(1)
);

CREATE TABLE I_ADJDET (
    ADJKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    UNITKEY                  INTEGER,
    LOCKEY                   INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    ADJQUANTITY              DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    ASMKEY                   INTEGER,
    PRODCODE                 VARCHAR(25)
);

CREATE TABLE I_ASMMAS (
    ASMKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    ASMNO                    INTEGER,
    ASMDATE                  TIMESTAMP,
    ASMTYPE                  INTEGER,
    USER_ID                  VARCHAR(10),
    ADJKEY                   INTEGER,
    TRAN_STATUS              VARCHAR(1),
    REFNO                    VARCHAR(25),
    VERIFIED                 VARCHAR(1)
);

CREATE TABLE I_ASMDET (
    ASMKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION,
    COMP_LOCKEY              INTEGER
);

CREATE TABLE I_ASMITEMS (
    ASMKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    SUBKEY                   INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION
);

CREATE TABLE I_ADDLNARR (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_KEY                 INTEGER NOT NULL,
    AC_NAME                  VARCHAR(100),
    CONTACT_PERSON           VARCHAR(100),
    ADDRESS1                 VARCHAR(100),
    ADDRESS2                 VARCHAR(100),
    ADDRESS3                 VARCHAR(100),
    TELEPHONE1               VARCHAR(20),
    TELEPHONE2               VARCHAR(20),
    FACSIMILE                VARCHAR(20),
    UFLD1                    VARCHAR(30),
    UFLD2                    VARCHAR(30),
    UFLD3                    VARCHAR(30),
    UFLD4                    VARCHAR(30),
    UFLD5                    VARCHAR(30),
    POSTED_TRAN_CODE         SMALLINT,
    POSTED_TRAN_NO           INTEGER,
    REMARKS                  BLOB SUB_TYPE 0
);

CREATE GLOBAL TEMPORARY TABLE I_SALES_ANLZ (
    CATEGORY                 VARCHAR(100) NOT NULL,
    PRODCODE                 VARCHAR(25) NOT NULL,
    PRODDESC                 VARCHAR(100),
    QUANTITY                 FLOAT,
    PRICE                    FLOAT,
    CASH                     FLOAT,
    CREDIT                   FLOAT
) ON COMMIT PRESERVE ROWS;

CREATE TABLE I_PCHCOS (
    PRODKEY                  INTEGER NOT NULL,
    LOCKEY                   INTEGER NOT NULL,
    TRANTYPE                 VARCHAR(3) NOT NULL,
    STOCK                    DOUBLE PRECISION DEFAULT 0,
    PREVSTOCK                DOUBLE PRECISION DEFAULT 0,
    VCHDATE                  TIMESTAMP,
    PKEY                     INTEGER,
    SERIALNO                 INTEGER,
    PNO                      INTEGER
);

CREATE TABLE I_POSSHIFT (
    SHIFT_ID                 INTEGER NOT NULL,
    USERID                   VARCHAR(20) NOT NULL,
    LOCKEY                   INTEGER,
    START_TIME               TIMESTAMP,
    END_TIME                 TIMESTAMP,
    OPENING_CASH             DOUBLE PRECISION DEFAULT 0,
    CLOSING_CASH             DOUBLE PRECISION DEFAULT 0,
    STATUS                   VARCHAR(1) DEFAULT 'O'
);

CREATE TABLE P_TRMAS (
    TRANKEY                  INTEGER NOT NULL,
    VOUCHER_NO               INTEGER NOT NULL,
    VOUCHERDATE              TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    PAIDAMOUNT               DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    USERID                   VARCHAR(20),
    AMT1                     DOUBLE PRECISION DEFAULT 0,
    AMT2                     DOUBLE PRECISION DEFAULT 0,
    AMT3                     DOUBLE PRECISION DEFAULT 0,
    AMT4                     DOUBLE PRECISION DEFAULT 0,
    AMT5                     DOUBLE PRECISION DEFAULT 0,
    AMT6                     DOUBLE PRECISION DEFAULT 0,
    AMT7                     DOUBLE PRECISION DEFAULT 0,
    AMT8                     DOUBLE PRECISION DEFAULT 0,
    AMT9                     DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE P_TRDET (
    TRANKEY                  INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE P_BTNITEMS (
    ITEM_ID                  INTEGER NOT NULL,
    PRODKEY                  INTEGER NOT NULL,
    CAT_ID                   SMALLINT NOT NULL
);

CREATE TABLE P_BTNCATEGORY (
    BTN1_CAPTION             VARCHAR(30),
    BTN2_CAPTION             VARCHAR(30),
    BTN3_CAPTION             VARCHAR(30),
    BTN4_CAPTION             VARCHAR(30),
    BTN5_CAPTION             VARCHAR(30),
    BTN1_IMAGE               BLOB SUB_TYPE 0,
    BTN2_IMAGE               BLOB SUB_TYPE 0,
    BTN3_IMAGE               BLOB SUB_TYPE 0,
    BTN4_IMAGE               BLOB SUB_TYPE 0,
    BTN5_IMAGE               BLOB SUB_TYPE 0
);

/* ====================================================================================================
   4. Views
   ==================================================================================================== */

/* Products with their category, manufacturer and units, prices of price types 1 (retail), 2 (wholesale)
   and 3 (dealer), costs and the stock of all locations. */
CREATE VIEW VI_I_PRODUCTS (
    PRODKEY, PRODCODE1, PRODCODE2, PRODCODE3, PRODCODE4, PRODCODE5, PRODDESC, PRODREMARKS, ADESC, ITEMTYPE,
    CATKEY, CATDESC, MANUFKEY, MANUFDESC, PUNITKEY, PUNIT, LUNITKEY, LOWERUNIT, LMFACTOR, STOCK, OPCOST, COST,
    RPRICE, WPRICE, DPRICE, MAXLEVEL, MINLEVEL, REORDLEVEL, NONSTOCK, ASSEMBLED, ISACTIVE, PACKING, BRAND,
    UF1CODE, UF2CODE, UF3CODE, UF4CODE, UF5CODE, TAX_CODE, OPDATE, EXPIRYDATE, SAC_CODE, PAC_CODE, IAC_CODE,
    STANDARD_COST, COSTING_METHOD, RESERVED_QTY, ONORDER_QTY)
AS
SELECT P.PRODKEY, P.PRODCODE1, P.PRODCODE2, P.PRODCODE3, P.PRODCODE4, P.PRODCODE5, P.PRODDESC, P.PRODREMARKS,
       P.ADESC,
       CAST(CASE P.ASSEMBLED WHEN 1 THEN 'Non Stock' WHEN 2 THEN 'Kit' WHEN 3 THEN 'Assembled'
            ELSE 'Stock' END AS VARCHAR(10)),
       P.CATKEY, C.CATDESC, P.MANUFKEY, F.MANUFDESC, P.PUNITKEY, PU.UNITDESC, P.LUNITKEY, LU.UNITDESC, P.LMFACTOR,
       (SELECT COALESCE(SUM(L.LPKGSTOCK), 0) FROM I_PRODLOC L WHERE L.PRODKEY = P.PRODKEY), P.LPKGOCOST,
       P.LPKGCOST,
       (SELECT PRICE FROM I_PRODPRICE R WHERE R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = 1),
       (SELECT PRICE FROM I_PRODPRICE R WHERE R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = 2),
       (SELECT PRICE FROM I_PRODPRICE R WHERE R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = 3),
       P.MAXLEVEL, P.MINLEVEL, P.REORDLEVEL, P.NONSTOCK, P.ASSEMBLED, P.ISACTIVE, P.PACKING, P.BRAND, P.UF1CODE,
       P.UF2CODE, P.UF3CODE, P.UF4CODE, P.UF5CODE, P.TAX_CODE, P.OPDATE, P.EXPIRYDATE, P.SAC_CODE, P.PAC_CODE,
       P.IAC_CODE, P.STANDARD_COST, P.COSTING_METHOD, P.RESERVED_QTY, P.ONORDER_QTY
FROM I_PRODUCT P
LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY
LEFT JOIN I_MANUF F ON F.MANUFKEY = P.MANUFKEY
LEFT JOIN I_UNIT PU ON PU.UNITKEY = P.PUNITKEY
LEFT JOIN I_UNIT LU ON LU.UNITKEY = P.LUNITKEY;

/* Products with their lowest unit, stock levels, total stock, category and manufacturer. */
CREATE VIEW VI_I_PRODLIST (
    PRODKEY, PRODCODE1, PRODCODE2, PRODCODE3, PRODCODE4, PRODCODE5, PRODDESC, CATKEY, CATDESC, MANUFKEY,
    MANUFDESC, LUNITKEY, UNITDESC, LMFACTOR, STOCK, MAXLEVEL, MINLEVEL, REORDERLEVEL, LPKGCOST, ISACTIVE)
AS
SELECT P.PRODKEY, P.PRODCODE1, P.PRODCODE2, P.PRODCODE3, P.PRODCODE4, P.PRODCODE5, P.PRODDESC, P.CATKEY,
       C.CATDESC, P.MANUFKEY, F.MANUFDESC, P.LUNITKEY, U.UNITDESC, P.LMFACTOR,
       (SELECT COALESCE(SUM(L.LPKGSTOCK), 0) FROM I_PRODLOC L WHERE L.PRODKEY = P.PRODKEY), P.MAXLEVEL,
       P.MINLEVEL, P.REORDLEVEL, P.LPKGCOST, P.ISACTIVE
FROM I_PRODUCT P
LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY
LEFT JOIN I_MANUF F ON F.MANUFKEY = P.MANUFKEY
LEFT JOIN I_UNIT U ON U.UNITKEY = P.LUNITKEY;

/* Products with each of their suppliers. */
CREATE VIEW VI_I_PRODLIST_VENDOR (
    PRODKEY, PRODCODE1, PRODDESC, UNITDESC, STOCK, CATKEY, CATDESC, MANUFKEY, MANUFDESC, ACCODE, ACNAME, PRICE)
AS
SELECT L.PRODKEY, L.PRODCODE1, L.PRODDESC, L.UNITDESC, L.STOCK, L.CATKEY, L.CATDESC, L.MANUFKEY, L.MANUFDESC,
       S.AC_CODE, M.AC_NAME, S.PRICE
FROM VI_I_PRODLIST L
JOIN I_PRODSUP S ON S.PRODKEY = L.PRODKEY
LEFT JOIN ACMASTER M ON M.AC_CODE = S.AC_CODE;

/* One row per product and price type, with the product's first supplier, stock and current cost. */
CREATE VIEW VI_I_PRICELIST (
    PRODKEY, PRODCODE1, PRODCODE2, PRODCODE3, PRODCODE4, PRODCODE5, PRODDESC, CATKEY, CATDESC, MANUFKEY,
    UNITDESC, PTYPEKEY, PTYPEDESC, ACCODE, ACNAME, PRICE, LPKGSTOCK, LPKGCOST)
AS
SELECT P.PRODKEY, P.PRODCODE1, P.PRODCODE2, P.PRODCODE3, P.PRODCODE4, P.PRODCODE5, P.PRODDESC, P.CATKEY,
       C.CATDESC, P.MANUFKEY, U.UNITDESC, R.PTYPEKEY, T.PTYPEDESC, S.AC_CODE, M.AC_NAME, R.PRICE,
       (SELECT COALESCE(SUM(L.LPKGSTOCK), 0) FROM I_PRODLOC L WHERE L.PRODKEY = P.PRODKEY), P.LPKGCOST
FROM I_PRODUCT P
JOIN I_PRODPRICE R ON R.PRODKEY = P.PRODKEY
LEFT JOIN I_PRICETYPE T ON T.PTYPEKEY = R.PTYPEKEY
LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY
LEFT JOIN I_UNIT U ON U.UNITKEY = P.LUNITKEY
LEFT JOIN I_PRODSUP S ON S.PRODKEY = P.PRODKEY
     AND S.AC_CODE = (SELECT MIN(S2.AC_CODE) FROM I_PRODSUP S2 WHERE S2.PRODKEY = P.PRODKEY)
     AND S.UNITKEY = (SELECT MIN(S3.UNITKEY) FROM I_PRODSUP S3 WHERE S3.PRODKEY = P.PRODKEY
                      AND S3.AC_CODE = S.AC_CODE)
LEFT JOIN ACMASTER M ON M.AC_CODE = S.AC_CODE;

/* Every stock-ledger row with the product's running stock (all locations) up to and including its moment. */
CREATE VIEW VI_I_TRANSPROD (
    PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_DATE, VOUCHER_NO, QUANTITY, PRICE, AVGCOST, AC_CODE,
    STOCK)
AS
SELECT T.PRODKEY, T.LOCKEY, T.TRAN_CODE, T.TRAN_NO, T.SERIAL_NO, T.VOUCHER_DATE, T.VOUCHER_NO, T.QUANTITY,
       T.PRICE, T.AVGCOST, T.AC_CODE,
       (SELECT COALESCE(SUM(R.QUANTITY), 0) FROM I_TRANSPROD R
        WHERE R.PRODKEY = T.PRODKEY AND R.VOUCHER_DATE <= T.VOUCHER_DATE)
FROM I_TRANSPROD T;

/* ====================================================================================================
   5. Primary keys and indexes
   ==================================================================================================== */

ALTER TABLE I_PRODUCT ADD CONSTRAINT I_PRODUCTPRIMARYKEY PRIMARY KEY (PRODKEY);
ALTER TABLE I_PRODLOC ADD CONSTRAINT I_PRODLOCPRIMARYKEY PRIMARY KEY (PRODKEY, LOCKEY);
ALTER TABLE I_TRANSPROD ADD CONSTRAINT I_TRANSPRODPRIMARYKEY PRIMARY KEY (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO);
ALTER TABLE I_PRODBIN ADD CONSTRAINT I_PRODBINPRIMARYKEY PRIMARY KEY (PRODKEY, LOCKEY, BINKEY);
ALTER TABLE I_PRODPRICE ADD CONSTRAINT I_PRODPRICEPRIMARYKEY PRIMARY KEY (PRODKEY, PTYPEKEY);
ALTER TABLE I_PRODCUST ADD CONSTRAINT I_PRODCUSTPRIMARYKEY PRIMARY KEY (PRODKEY, AC_CODE, UNITKEY);
ALTER TABLE I_PRODSUP ADD CONSTRAINT I_PRODSUPPRIMARYKEY PRIMARY KEY (PRODKEY, AC_CODE);
ALTER TABLE I_PRODASM ADD CONSTRAINT I_PRODASMPRIMARYKEY PRIMARY KEY (PRODKEY, ASMKEY, RELPRODKEY);
ALTER TABLE I_PRODCOST ADD CONSTRAINT I_PRODCOSTPRIMARYKEY PRIMARY KEY (PRODKEY, COST_DATE);
ALTER TABLE I_PRODIMAGE ADD CONSTRAINT I_PRODIMAGEPRIMARYKEY PRIMARY KEY (PRODKEY);
ALTER TABLE I_PRODLABRATE ADD CONSTRAINT I_PRODLABRATEPRIMARYKEY PRIMARY KEY (PRODKEY, LCATKEY);
ALTER TABLE I_CATEGORY ADD CONSTRAINT I_CATEGORYPRIMARYKEY PRIMARY KEY (CATKEY);
ALTER TABLE I_UNIT ADD CONSTRAINT I_UNITPRIMARYKEY PRIMARY KEY (UNITKEY);
ALTER TABLE I_MANUF ADD CONSTRAINT I_MANUFPRIMARYKEY PRIMARY KEY (MANUFKEY);
ALTER TABLE I_LOCATION ADD CONSTRAINT I_LOCATIONPRIMARYKEY PRIMARY KEY (LOCKEY);
ALTER TABLE I_BIN ADD CONSTRAINT I_BINPRIMARYKEY PRIMARY KEY (BINKEY);
ALTER TABLE I_PRICETYPE ADD CONSTRAINT I_PRICETYPEPRIMARYKEY PRIMARY KEY (PTYPEKEY);
ALTER TABLE I_CHARGES ADD CONSTRAINT I_CHARGESPRIMARYKEY PRIMARY KEY (CHARGEKEY);
ALTER TABLE I_LABRATE ADD CONSTRAINT I_LABRATEPRIMARYKEY PRIMARY KEY (LCATKEY);
ALTER TABLE I_PAYTYPEPOS ADD CONSTRAINT I_PAYTYPEPOSPRIMARYKEY PRIMARY KEY (PAYKEY);
ALTER TABLE I_POSBTNS ADD CONSTRAINT I_POSBTNSPRIMARYKEY PRIMARY KEY (BTN_ID);
ALTER TABLE I_QUOTEMAS ADD CONSTRAINT I_QUOTEMASPRIMARYKEY PRIMARY KEY (QUOTEKEY);
ALTER TABLE I_QUOTEDET ADD CONSTRAINT I_QUOTEDETPRIMARYKEY PRIMARY KEY (QUOTEKEY, SLKEY);
ALTER TABLE I_QUOTEACC ADD CONSTRAINT I_QUOTEACCPRIMARYKEY PRIMARY KEY (QUOTEKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_DOMAS ADD CONSTRAINT I_DOMASPRIMARYKEY PRIMARY KEY (DOKEY);
ALTER TABLE I_DODET ADD CONSTRAINT I_DODETPRIMARYKEY PRIMARY KEY (DOKEY, SLKEY);
ALTER TABLE I_DOACC ADD CONSTRAINT I_DOACCPRIMARYKEY PRIMARY KEY (DOKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_DORETMAS ADD CONSTRAINT I_DORETMASPRIMARYKEY PRIMARY KEY (DORETKEY);
ALTER TABLE I_DORETDET ADD CONSTRAINT I_DORETDETPRIMARYKEY PRIMARY KEY (DORETKEY, SLKEY);
ALTER TABLE I_INVMAS ADD CONSTRAINT I_INVMASPRIMARYKEY PRIMARY KEY (INVKEY);
ALTER TABLE I_INVDET ADD CONSTRAINT I_INVDETPRIMARYKEY PRIMARY KEY (INVKEY, SLKEY);
ALTER TABLE I_INVACC ADD CONSTRAINT I_INVACCPRIMARYKEY PRIMARY KEY (INVKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_INVDETSLNO ADD CONSTRAINT I_INVDETSLNOPRIMARYKEY PRIMARY KEY (INVKEY, SLKEY, PRODKEY, SNO);
ALTER TABLE I_INVPOS ADD CONSTRAINT I_INVPOSPRIMARYKEY PRIMARY KEY (INVKEY, PAYKEY);
ALTER TABLE I_SRMAS ADD CONSTRAINT I_SRMASPRIMARYKEY PRIMARY KEY (SRKEY);
ALTER TABLE I_SRDET ADD CONSTRAINT I_SRDETPRIMARYKEY PRIMARY KEY (SRKEY, SLKEY);
ALTER TABLE I_SRACC ADD CONSTRAINT I_SRACCPRIMARYKEY PRIMARY KEY (SRKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_POSMAS ADD CONSTRAINT I_POSMASPRIMARYKEY PRIMARY KEY (POSKEY);
ALTER TABLE I_POSDET ADD CONSTRAINT I_POSDETPRIMARYKEY PRIMARY KEY (POSKEY, SLKEY);
ALTER TABLE I_POMAS ADD CONSTRAINT I_POMASPRIMARYKEY PRIMARY KEY (POKEY);
ALTER TABLE I_PODET ADD CONSTRAINT I_PODETPRIMARYKEY PRIMARY KEY (POKEY, SLKEY);
ALTER TABLE I_POACC ADD CONSTRAINT I_POACCPRIMARYKEY PRIMARY KEY (POKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_GRVMAS ADD CONSTRAINT I_GRVMASPRIMARYKEY PRIMARY KEY (GRVKEY);
ALTER TABLE I_GRVDET ADD CONSTRAINT I_GRVDETPRIMARYKEY PRIMARY KEY (GRVKEY, SLKEY);
ALTER TABLE I_GRVRETMAS ADD CONSTRAINT I_GRVRETMASPRIMARYKEY PRIMARY KEY (GRVRETKEY);
ALTER TABLE I_GRVRETDET ADD CONSTRAINT I_GRVRETDETPRIMARYKEY PRIMARY KEY (GRVRETKEY, SLKEY);
ALTER TABLE I_PCHMAS ADD CONSTRAINT I_PCHMASPRIMARYKEY PRIMARY KEY (PCHKEY);
ALTER TABLE I_PCHDET ADD CONSTRAINT I_PCHDETPRIMARYKEY PRIMARY KEY (PCHKEY, SLKEY);
ALTER TABLE I_PCHAMT ADD CONSTRAINT I_PCHAMTPRIMARYKEY PRIMARY KEY (PCHKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_PRMAS ADD CONSTRAINT I_PRMASPRIMARYKEY PRIMARY KEY (PRKEY);
ALTER TABLE I_PRDET ADD CONSTRAINT I_PRDETPRIMARYKEY PRIMARY KEY (PRKEY, SLKEY);
ALTER TABLE I_PRAMT ADD CONSTRAINT I_PRAMTPRIMARYKEY PRIMARY KEY (PRKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_COST ADD CONSTRAINT I_COSTPRIMARYKEY PRIMARY KEY (COSTKEY);
ALTER TABLE I_COSTDET ADD CONSTRAINT I_COSTDETPRIMARYKEY PRIMARY KEY (COSTKEY, SLKEY);
ALTER TABLE I_COSTDETAMT ADD CONSTRAINT I_COSTDETAMTPRIMARYKEY PRIMARY KEY (COSTKEY, SLKEY);
ALTER TABLE I_TRMAS ADD CONSTRAINT I_TRMASPRIMARYKEY PRIMARY KEY (TRKEY);
ALTER TABLE I_TRDET ADD CONSTRAINT I_TRDETPRIMARYKEY PRIMARY KEY (TRKEY, SLKEY);
ALTER TABLE I_ADJMAS ADD CONSTRAINT I_ADJMASPRIMARYKEY PRIMARY KEY (ADJKEY);
ALTER TABLE I_ADJDET ADD CONSTRAINT I_ADJDETPRIMARYKEY PRIMARY KEY (ADJKEY, SLKEY);
ALTER TABLE I_ASMMAS ADD CONSTRAINT I_ASMMASPRIMARYKEY PRIMARY KEY (ASMKEY);
ALTER TABLE I_ASMDET ADD CONSTRAINT I_ASMDETPRIMARYKEY PRIMARY KEY (ASMKEY, SLKEY);
ALTER TABLE I_ASMITEMS ADD CONSTRAINT I_ASMITEMSPRIMARYKEY PRIMARY KEY (ASMKEY, SLKEY, SUBKEY);
ALTER TABLE I_ADDLNARR ADD CONSTRAINT I_ADDLNARRPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_KEY);
ALTER TABLE I_SALES_ANLZ ADD CONSTRAINT I_SALES_ANLZPRIMARYKEY PRIMARY KEY (CATEGORY, PRODCODE);
ALTER TABLE I_POSSHIFT ADD CONSTRAINT I_POSSHIFTPRIMARYKEY PRIMARY KEY (SHIFT_ID);
ALTER TABLE P_TRMAS ADD CONSTRAINT P_TRMASPRIMARYKEY PRIMARY KEY (TRANKEY);
ALTER TABLE P_TRDET ADD CONSTRAINT P_TRDETPRIMARYKEY PRIMARY KEY (TRANKEY, SLKEY);
ALTER TABLE P_BTNITEMS ADD CONSTRAINT P_BTNITEMSPRIMARYKEY PRIMARY KEY (ITEM_ID);
CREATE UNIQUE INDEX UI_PRODUCT ON I_PRODUCT (PRODCODE1);
CREATE INDEX I_PRODUCT_IDX1 ON I_PRODUCT (CATKEY, PRODKEY);
CREATE INDEX I_TRANSPROD_IDX1 ON I_TRANSPROD (PRODKEY, VOUCHER_DATE);
CREATE UNIQUE INDEX UI_PRODSUP ON I_PRODSUP (PRODKEY, AC_CODE, UNITKEY);
CREATE INDEX I_CATEGORY_IDX1 ON I_CATEGORY (CATDESC);
CREATE UNIQUE INDEX UI_UNIT ON I_UNIT (UNITDESC);
CREATE UNIQUE INDEX UI_LOCATION ON I_LOCATION (LOCCODE);
CREATE UNIQUE INDEX UI_BIN ON I_BIN (BINCODE);
CREATE UNIQUE INDEX UI_LABRATE ON I_LABRATE (LCATCODE);
CREATE UNIQUE INDEX UI_POSBTNS ON I_POSBTNS (POS_CAT, BUTTON_NO);
CREATE UNIQUE INDEX UI_QUOTEMAS ON I_QUOTEMAS (FIN_YR_CODE, TRAN_CODE, QUOTENO);
CREATE INDEX I_QUOTEMAS_IDX1 ON I_QUOTEMAS (QUOTEDATE);
CREATE INDEX I_QUOTEDET_IDX1 ON I_QUOTEDET (PRODKEY);
CREATE UNIQUE INDEX UI_DOMAS ON I_DOMAS (DONO, TRAN_CODE, FIN_YR_CODE);
CREATE INDEX I_DOMAS_IDX1 ON I_DOMAS (AC_CODE);
CREATE INDEX I_DODET_IDX1 ON I_DODET (PRODKEY);
CREATE INDEX I_DODET_IDX2 ON I_DODET (DOKEY, SLKEY, PRODKEY);
CREATE UNIQUE INDEX UI_DORETMAS ON I_DORETMAS (DORETNO, TRAN_CODE, FIN_YR_CODE);
CREATE INDEX I_DORETMAS_IDX1 ON I_DORETMAS (AC_CODE);
CREATE INDEX I_DORETDET_IDX1 ON I_DORETDET (PRODKEY);
CREATE UNIQUE INDEX UI_INVMAS ON I_INVMAS (FIN_YR_CODE, TRAN_CODE, INVNO);
CREATE INDEX I_INVMAS_IDX1 ON I_INVMAS (AC_CODE);
CREATE INDEX I_INVMAS_IDX2 ON I_INVMAS (INVDATE);
CREATE INDEX I_INVMAS_IDX3 ON I_INVMAS (TRAN_CODE, INVKEY);
CREATE INDEX I_INVDET_IDX1 ON I_INVDET (PRODKEY);
CREATE INDEX I_INVDET_IDX2 ON I_INVDET (DOKEY, DOSLKEY, PRODKEY);
CREATE INDEX I_INVPOS_IDX1 ON I_INVPOS (AC_CODE);
CREATE UNIQUE INDEX UI_SRMAS ON I_SRMAS (FIN_YR_CODE, TRAN_CODE, SRNO);
CREATE INDEX I_SRMAS_IDX1 ON I_SRMAS (AC_CODE);
CREATE INDEX I_SRMAS_IDX2 ON I_SRMAS (SRDATE);
CREATE INDEX I_SRDET_IDX1 ON I_SRDET (PRODKEY);
CREATE UNIQUE INDEX UI_POMAS ON I_POMAS (FIN_YR_CODE, TRAN_CODE, PONO);
CREATE INDEX I_POMAS_IDX1 ON I_POMAS (AC_CODE);
CREATE INDEX I_POMAS_IDX2 ON I_POMAS (PODATE);
CREATE INDEX I_PODET_IDX1 ON I_PODET (PRODKEY);
CREATE UNIQUE INDEX UI_GRVMAS ON I_GRVMAS (GRVNO, TRAN_CODE, FIN_YR_CODE);
CREATE INDEX I_GRVMAS_IDX1 ON I_GRVMAS (AC_CODE);
CREATE INDEX I_GRVDET_IDX1 ON I_GRVDET (PRODKEY);
CREATE UNIQUE INDEX UI_GRVRETMAS ON I_GRVRETMAS (GRVRETNO, TRAN_CODE, FIN_YR_CODE);
CREATE INDEX I_GRVRETMAS_IDX1 ON I_GRVRETMAS (AC_CODE);
CREATE INDEX I_GRVRETDET_IDX1 ON I_GRVRETDET (PRODKEY);
CREATE UNIQUE INDEX UI_PCHMAS ON I_PCHMAS (FIN_YR_CODE, TRAN_CODE, PCHNO);
CREATE INDEX I_PCHMAS_IDX1 ON I_PCHMAS (AC_CODE);
CREATE INDEX I_PCHMAS_IDX2 ON I_PCHMAS (PCHDATE);
CREATE INDEX I_PCHDET_IDX1 ON I_PCHDET (PRODKEY);
CREATE UNIQUE INDEX UI_PRMAS ON I_PRMAS (FIN_YR_CODE, TRAN_CODE, PRNO);
CREATE INDEX I_PRMAS_IDX1 ON I_PRMAS (AC_CODE);
CREATE INDEX I_PRMAS_IDX2 ON I_PRMAS (PRDATE);
CREATE INDEX I_PRDET_IDX1 ON I_PRDET (PRODKEY);
CREATE INDEX I_COST_IDX1 ON I_COST (AC_CODE);
CREATE INDEX I_COSTDET_IDX1 ON I_COSTDET (AC_CODE);
CREATE INDEX I_COSTDETAMT_IDX1 ON I_COSTDETAMT (AC_CODE);
CREATE UNIQUE INDEX UI_TRMAS ON I_TRMAS (FIN_YR_CODE, TRAN_CODE, TRNO);
CREATE INDEX I_TRMAS_IDX1 ON I_TRMAS (AC_CODE);
CREATE INDEX I_TRMAS_IDX2 ON I_TRMAS (TRDATE);
CREATE INDEX I_TRDET_IDX1 ON I_TRDET (PRODKEY);
CREATE INDEX I_ADJMAS_IDX1 ON I_ADJMAS (FIN_YR_CODE, TRAN_CODE, VOUCHER_NO);
CREATE INDEX I_ADJDET_IDX1 ON I_ADJDET (PRODKEY);
CREATE INDEX I_ASMDET_IDX1 ON I_ASMDET (PRODKEY);
CREATE INDEX I_PCHCOS_IDX1 ON I_PCHCOS (PRODKEY, LOCKEY, VCHDATE);
CREATE INDEX I_POSSHIFT_IDX1 ON I_POSSHIFT (USERID);
CREATE INDEX P_TRDET_IDX1 ON P_TRDET (PRODKEY);
CREATE INDEX P_BTNITEMS_IDX1 ON P_BTNITEMS (CAT_ID);
COMMIT;

/* ====================================================================================================
   6. Triggers
   ==================================================================================================== */

/* (none yet) */

/* ====================================================================================================
   7. Procedure bodies
   ==================================================================================================== */

/* (none yet) */

COMMIT;
