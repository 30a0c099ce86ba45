[General]
Version=Boomforge v1.0
Comment=Ride: a bright ping of squares over 6 and 10 kHz
Tuning=0.00
Stretch=100.0
Filter=1
HighPass=1
FilterEnv=0,45 442000,45 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=1
Level=50
Slope=0
Envelope=0,100 1500,30 20000,10 75000,0 
[Overtones]
On=1
Level=72
F1=620
Wave1=4
Track1=0
F2=1720
Wave2=4
Track2=0
Filter=0
Method=2
Param=100
Envelope1=0,100 1200,55 30000,20 80000,0 
Envelope2=0,100 80000,100 82000,0 
[NoiseBand]
On=1
Level=80
F=6000
dF=70
Envelope=0,100 3000,45 40000,12 80000,0 
[NoiseBand2]
On=1
Level=75
F=10000
dF=60
Envelope=0,100 3000,40 35000,10 78000,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
