"""The Game Center scenario's expected callbacks, one a line as "<frame> <callback>", written apart from
the engine from the rules: each callback carries the number of frames run before it reached scripts (a
queued one counts the frame that hands it over); queued ones come one a frame, oldest first.

The scenario (GameCenterScenarioTests.cpp): sign in; two friends whose photos arrive last first; one other
player; one achievement description with its image; the achievements, then progress above the cached
one; a score; a leaderboard of one score; one frame after each step, then frames until nothing waits.
"""

EVENTS = [
    # Sign-in and friends before the first frame: the friends' records at once, their photos as they
    # come (last first); success of the sign-in waits for the local player's photo and is queued, then
    # the friends' trigger after their last photo.
    (0, "ClearFriends 2"),
    (0, "SetFriends 0 Ann G:a friend 76x76"),
    (0, "SetFriends 1 Bea G:b friend 76x76"),
    (0, "SetFriendImage 1 96x64 G:b"),
    (0, "SetFriendImage 0 96x64 G:a"),
    (1, "AuthenticateCallbackWrapper 1"),
    # Another player, whose friendship the friends list answers; its trigger waits behind the friends'.
    (1, "ClearUsers 1"),
    (1, "SetUser 0 Xan G:x other 76x76"),
    (1, "SetUserImage 0 96x64 G:x"),
    (2, "TriggerFriendsCallbackWrapper 1"),
    (2, "ClearAchievementDescriptions 1"),
    (2, "SetAchievementDescription 0 d1 One got not yet hidden=0 points=10"),
    (2, "SetAchievementDescriptionImage 0 96x64 d1"),
    (3, "TriggerUsersCallbackWrapper"),
    # The achievements come back at once; the progress above the cached 50 is reported and answered
    # through the queue.
    (3, "AchievementCallbackWrapper [ a:50:0:0:1000 ]"),
    (4, "TriggerAchievementDescriptionCallback"),
    (5, "ProgressCallbackWrapper 1"),
    # The leaderboard gets its scores, range and title at once (no local score), its answer queued.
    (5, "board.SetScores [ b 7/0 @10 7 G:a #1 ]"),
    (5, "board.SetMaxRange 1"),
    (5, "board.SetTitle Board b"),
    (6, "ScoreCallbackWrapper 1"),
    (7, "LeaderboardCallbackWrapper 1"),
]

if __name__ == "__main__":
    for frame, event in EVENTS:
        print(frame, event)
