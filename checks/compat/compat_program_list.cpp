// The programs whose compatibility-layer settings the compatibility check
// looks for: file names of online-banking, securities-trading and game
// clients (and a few system programs they start), and fragments of the
// folders some clients install into. Data only; the matching is in
// compat_layers.cpp.
//
// The list is kept in the order it has always been shipped in, repeats
// included ("MyNetminiLauncher.exe" and "worldticker.exe" appear twice);
// matching folds case and ignores the repeats.
#include "checks/compat/compat_program_list.h"

namespace solvix {

namespace {

// An entry has to be a bare file name with its extension, because it is compared with the whole
// file name of a value and not with a part of it; an entry holding a backslash could not match.
// The folder plays no part, so a general name such as "java.exe" or "explorer.exe" matches a copy
// of that program in whatever folder it lies. With "DEL" the setting of each such copy is deleted,
// so a new entry widens what a scan removes as well as what it finds. Upper-case letters do no
// harm here, since the matcher lower-cases the names as it loads them.
constexpr WStringView kPrograms[] = {
    u"_ncstarter_.exe", u"aceneo7.exe", u"ahapay.exe", u"ahcadmin.exe", u"ahcuser.exe", u"quorin_brv.exe", u"alg.exe",
    u"am_dragon.exe", u"VlSess_.exe", u"VlSess32_.exe", u"brvtest.exe", u"apply32.exe", u"wynlnchr.exe",
    u"auhelpcom.exe", u"aupcomm.exe", u"aupmain.exe", u"autoup.exe", u"axis.brv.exe", u"axis.exe", u"bankjet.exe",
    u"bcb.exe", u"bos.exe", u"boss.exe", u"browser.exe", u"bzplusstart.exe", u"callstarter.exe", u"cbp.exe",
    u"cbpbatchapp.exe", u"ccsstarter.exe", u"cfm.exe", u"champcomms.exe", u"champminirun.exe", u"champplus.exe",
    u"champplusmini.exe", u"champrun.exe", u"chatter.exe", u"clientsm.exe", u"colorpanedit.exe", u"commagent.exe",
    u"commagentforcti.exe", u"commdatalogger.exe", u"commgr.exe", u"commgr7.exe", u"commlog.exe", u"commsclear.exe",
    u"conf.exe", u"cpstart.exe", u"ctstart.exe", u"cvpnd.exe", u"cvslock.exe", u"cybostrader.exe",
    u"cybostraderg.exe", u"direct.exe", u"directcom.exe", u"directhts.exe", u"directlogin.exe", u"directmini.exe",
    u"dwfriend.exe", u"dwfriend_mini.exe", u"dwts.exe", u"efeasymain.exe", u"efforcemain.exe", u"eforce.exe",
    u"efplusmain.exe", u"efpromain.exe", u"efriendforce.exe", u"efriendplus.exe", u"efriendpro.exe",
    u"eng_dwfriend.exe", u"eng_truefriend.exe", u"etkcommgate.exe", u"etkdownxg.exe", u"etkds.exe", u"etkmainxg.exe",
    u"etkqcopy.exe", u"etkversionup.exe", u"etkwdown.exe", u"etkwing.exe", u"etkwmain.exe", u"etkxdown.exe",
    u"etkxing.exe", u"etkxingg.exe", u"etkxmain.exe", u"etkxmini.exe", u"expertmain.exe", u"explorer.exe",
    u"exrep.exe", u"slvfamln.exe", u"eztrading.exe", u"fdstarter.exe", u"filexfer.exe", u"fnmini.exe",
    u"fnpromax.exe", u"fnpromini.exe", u"fnprorun.exe", u"fnproweb.exe", u"fnprowebeng.exe", u"fnweb.exe",
    u"fnwebeng.exe", u"formde.exe", u"frsstarter.exe", u"fxlogin.exe", u"fxstarter.exe", u"ghost.exe",
    u"giconnector.exe", u"giexpertmain.exe", u"giexpertstarter.exe", u"gistructmain.exe", u"gmsheasy.exe",
    u"gmsheasystarter.exe", u"gmshmain.exe", u"gmshmini.exe", u"gmshministarter.exe", u"gmshstarter.exe",
    u"gmsrerun.exe", u"goodi2004gateway.exe", u"goodigcomm.exe", u"goodigstarter.exe", u"goodigx.exe",
    u"goodigxstarter.exe", u"goodimanager.exe", u"goodionluncher.exe", u"gosu.exe", u"gpost.exe", u"hcadmin.exe",
    u"hcuser.exe", u"hdcomm.exe", u"helpcomauto.exe", u"ibotmain.exe", u"ibprorun.exe", u"idfsexe.exe",
    u"iexplore.exe", u"iexplorer.exe", u"iflgmessenger.exe", u"iflgms.exe", u"imeritz2004.exe", u"imeritz.exe",
    u"imeritzmain.exe", u"inetinfo.exe", u"info21.exe", u"insidebank.exe", u"insidebankerp.exe",
    u"insidebankerpma.exe", u"insidebankma.exe", u"insidebankscheduler.exe", u"insidebankschedulerma.exe",
    u"ipsecdialer.exe", u"java.exe", u"javaw.exe", u"kfcomms.exe", u"kfrun.exe", u"kfstarter.exe", u"khcomms.exe",
    u"khmini.exe", u"khministarter.exe", u"khrun.exe", u"khstarter.exe", u"ktbcomms.exe", u"ktbrun.exe",
    u"ktbstart.exe", u"ktbstarter.exe", u"lgbondtr.exe", u"lgbondtrlogin.exe", u"lin.exe", u"lin_test.exe",
    u"lms.exe", u"login21.exe", u"logtraceex.exe", u"lrp.exe", u"lrplist.exe", u"lserver.exe", u"mac.exe",
    u"mapsplus.exe", u"mastertablemanager.exe", u"memocalendar.exe", u"menumanager.exe", u"miplatform320.exe",
    u"misimulator320.exe", u"mizuhocmsstart.exe", u"mphonecertmanager.exe", u"mrf1core.exe", u"mrfox2core.exe",
    u"msgbox.exe", u"myfuturesglobal.exe", u"myfuturespro.exe", u"mynetboard.exe", u"myneti.exe", u"mynetid.exe",
    u"mynetmini.exe", u"mynetminilogin.exe", u"mynetplus.exe", u"mynetplusd.exe", u"mynetplusglobal.exe",
    u"mynetplusglobald.exe", u"mynetpluss.exe", u"myagency.exe", u"myagency2.exe", u"mynetmainr.exe",
    u"MyNetminiLauncher.exe", u"MyNetminiLauncher.exe", u"mynetplushelp.exe", u"mynetsync.exe", u"MyNetWAgency.exe",
    u"mynetwlogin.exe", u"mynetwmain.exe", u"mynetwminidown.exe", u"mynetwsync.exe", u"newrtv.exe", u"nateonmain.exe",
    u"ncommgr7.exe", u"ncstarter.exe", u"coStarter.exe", u"StartMain.exe", u"netfaxalarm.exe", u"nhcadmin.exe",
    u"nhcuser.exe", u"oa_ftp.exe", u"oe.exe", u"oe_ftp.exe", u"ofmimessenger.exe", u"oneclick2.exe",
    u"oneclickpro.exe", u"oneclickstarter.exe", u"opis_ftp.exe", u"p2.exe", u"pb80.exe", u"pdmain.exe",
    u"phonepad.exe", u"pid320.exe", u"pjbrv.exe", u"playsound.exe", u"pnxloginmanager.exe", u"pnxloginmanagerd.exe",
    u"pnxloginmanagers.exe", u"popdesk.exe", u"powercmsstart.exe", u"prgmvr.exe", u"processcontrol.exe",
    u"pscout.exe", u"qformdest.exe", u"qformdest_eng.exe", u"qrymaker.exe", u"qtradinglogin.exe", u"quickdown.exe",
    u"qverdown7.exe", u"qway.exe", u"recovery.exe", u"repdt.exe", u"reportshop.exe", u"rtv.exe", u"rtvscan.exe",
    u"sdksamplecsharp.exe", u"sdt.exe", u"servudaemon.exe", u"shbstart.exe", u"sms.exe", u"spcagent.exe", u"spdn.exe",
    u"spstarter.exe", u"spstoxlogin.exe", u"spstoxmain.exe", u"sqlservr.exe", u"standardmain.exe", u"stocki.exe",
    u"sybizin.exe", u"sycommgate.exe", u"sygenesis.exe", u"syver.exe", u"tcmscontainer.exe", u"terminal.exe",
    u"terminalx.exe", u"tomcat6.exe", u"trtester.exe", u"truefriend.exe", u"truefriendspeed.exe", u"tsordermain.exe",
    u"tsorderstarter.exe", u"txlogin.exe", u"txmain.exe", u"u-tamsformdesk.exe", u"u-tamslogin.exe", u"userlogin.exe",
    u"userlogineng.exe", u"vb6.exe", u"vodplayer.exe", u"wcommon.exe", u"webchart.exe", u"wmbuilder.exe",
    u"wmbuilderdbg.exe", u"wmcomms.exe", u"wmrun.exe", u"wmstarter.exe", u"wmtamsformdesk.exe", u"wmtamslogin.exe",
    u"wmtsborder.exe", u"wmtsjan.exe", u"wmtslogin.exe", u"wooriwebcommagent.exe", u"worldticker.exe",
    u"worldticker.exe", u"wpartner.exe", u"wproformdesk.exe", u"wprologin.exe", u"wtrustformdesk.exe",
    u"wtrustlogin.exe", u"xingqbigmain.exe", u"xingqcopy.exe", u"xingqlogin.exe", u"xingqmakeup.exe",
    u"xingqsecret.exe", u"xingqsecretmain.exe", u"xingqsmartmain.exe", u"xingqtonglogin.exe", u"xingtoxingq.exe",
    u"xnoti.exe", u"xplatform.exe", u"xpopup.exe", u"xray.exe", u"zilink.exe", u"gamelauncher.exe", u"loader.exe",
    u"eFSpeedMain.exe", u"eFEngMain.exe", u"POPHTS.exe", u"MCAComms.exe", u"MCACommsV2.exe", u"gosuro.exe",
    u"H5Report.exe", u"Hi-Five.exe", u"doubleu.exe", u"DoubleUMini.exe", u"SkMiniRun.exe", u"Pasaengga.exe",
    u"skvermng.exe", u"skverup.exe", u"npmonz.exe", u"ufh.exe", u"chartconverter.exe", u"mabinogi.exe",
    u"hwstarter.exe", u"hwrun.exe", u"hwcomms.exe", u"hwminirun.exe", u"nkstarter.exe", u"nkrunlite.exe",
};

// Lower case, matched anywhere in the whole value name. "bos" is short and
// matches any path holding those letters (a folder named Bosch, say); that
// is how the list has always behaved.
constexpr WStringView kPathFragments[] = {
    u"quorin\\wyn", u"bos", u"xhanarosc", u"maplestory", u"dnf", u"ragnarok",
};

}  // namespace

// The span looks into a constant array of string literals, so it stays valid for the whole run and
// the caller frees nothing. The matcher still makes its own lower-cased copies, which also folds
// the repeats into one entry each.
std::span<const WStringView> CompatProgramList() { return kPrograms; }

// These are handed out as written and, unlike the program names, are not lower-cased by the
// matcher, while the value name they are sought in is. A fragment with an upper-case letter would
// therefore never match, and an empty one would match every value. One hit is enough, whatever the
// file name: "C:\DNF\start.exe" becomes "c:\dnf\start.exe" and matches through "dnf", although
// "start.exe" is not a listed program. The order of the fragments does not change the result.
std::span<const WStringView> CompatPathFragments() { return kPathFragments; }

}  // namespace solvix
