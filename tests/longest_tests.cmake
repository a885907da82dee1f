# Read by ctest after the test programs have listed their tests: the tests that take longest, each
# running the program many times or as two users, are given the highest cost, so that a run without
# earlier timings (a fresh clone) starts them first and no long test is left to run alone at the end.
# A name no longer listed is passed over.
set(kdxml_longest_tests
  TwoUsersHandOffTest.TwoUsersExportingAtOnceEachHandTheirConverterTheirOwnFile
  TwoUsersHandOffTest.ALinkOrAFolderAtAHandOffFileIsRefusedAndNothingIsMadeOrChangedThroughIt
  TwoUsersHandOffTest.AUserWhoMayNotWriteTheToolsFolderIsToldTheFileIsWrittenButNotHandedOver
  AnotherUsersProjectTest.AWriterOfAnotherUsersProjectIsRefusedBeforeItsFirstChangeOrDoneWhole
  OneGroupHandOffTest.ASecondUsersExportIsHandedOverAfterTheFirstUsersExportUnderUmask077
  OneGroupHandOffTest.AHandOffFileAUserMayNotReadIsRefusedNamingItsOwnerAndMode
  ConcurrentCommandsTest.EveryCommandOnAProjectAnotherOneWritesIsRefusedNamingItAndChangesNothing
  ConcurrentCommandsTest.TwoCommandsOnOneThingMeetWhateverLockSettingEachHas
  ExportRoad.ABidPrecheckedAgainstTheTenderOfTheSameProjectFindsNothing
  ExportHandOffTest.AnExportThatFindsTheHandOffHeldKeepsItsFileAndSaysHowToHandItOver
  ExportHandOffTest.TwoExportsAtOnceEachHandTheirConverterTheirOwnFile
  GroupSharedProjectTest.WhatOneUserMakesTheOtherWorksOn
  HostileLoadTest.TheRegionalLoaderTakesDeepNestingAndLongDetails)
foreach(test IN LISTS kdxml_longest_tests)
  set_tests_properties(${test} PROPERTIES COST 100)
endforeach()
